#pragma once
// The calibration table of one job of a fleet's log report: the jobs file's "table" column names a
// file beside the jobs file (or in a folder under it), or "sensor" for the sensor's own table; an
// empty cell leaves the run's --table. The jobs file may come from anyone, so a cell that would
// reach outside its folder, or be read as an option, is refused rather than followed.
#include <string>

namespace zentrel::fleet {

inline constexpr const char* kTableColumn = "table";

struct JobTable {
  std::string argument;  // what the job's --table gets: an absolute path, "sensor", or empty
  std::string error;     // the cell cannot be used: why (the row is a bad row)
};

JobTable JobTableArgument(const std::string& cell, const std::string& jobsFile);

}  // namespace zentrel::fleet
