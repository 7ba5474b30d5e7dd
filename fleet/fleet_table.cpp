/*
 * Turns a jobs file's table cell into the job's --table argument. Blanks are trimmed, and an empty
 * cell or the sensor word passes through. A relative path under the jobs file's folder is made
 * absolute, and anything else gets an error.
 */
#include "fleet/fleet_table.h"

#include <filesystem>

#include "foundation/file.h"
#include "tank/sensor_table.h"

namespace zentrel::fleet {

namespace fs = std::filesystem;

JobTable JobTableArgument(const std::string& cell, const std::string& jobsFile) {
  JobTable t;
  size_t from = cell.find_first_not_of(" \t"), to = cell.find_last_not_of(" \t");
  const std::string name = from == std::string::npos ? "" : cell.substr(from, to - from + 1);
  if (name.empty() || name == tank::kSensorTableWord) {
    t.argument = name;
    return t;
  }
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F) return t.error = "the table's file name holds a control character", t;
  }
  const fs::path path = FsPath(name);
  bool leaves = path.is_absolute() || path.has_root_name() || path.has_root_directory() ||
                name.find('\\') != std::string::npos;
  // Any ".." part is refused, even one that would land back inside the folder.
  for (const fs::path& part : path) leaves = leaves || part == "..";
  if (leaves) return t.error = "the table must be a file beside the jobs file or in a folder under it", t;
  std::error_code ec;
  const fs::path folder = fs::absolute(FsPath(jobsFile), ec).parent_path();
  if (ec) return t.error = "the jobs file's folder is unknown", t;
  // The jobs file /data/jobs.csv and the cell " cal/t1.csv " give /data/cal/t1.csv; being
  // absolute, the result can't be read as an option.
  t.argument = Utf8Path((folder / path).lexically_normal());
  return t;
}

}  // namespace zentrel::fleet
