#pragma once
// The points a platform table is made of: one per level. A technician records blind zones as
// several points at one level: litres poured at the bottom before the level moves, and litres
// poured at the top after it stops. One rule for every format: at a repeated bottom level the
// largest litres are kept (the tank holds that much before the level moves), at a repeated top
// level the smallest (the litres at which that level was first reached). A level repeated
// anywhere else has no such reading and is an error.
#include <string>
#include <vector>

#include "tank/calibration_table.h"

namespace zentrel::tank {

struct ExportPoints {
  CalibrationTable points;          // rising levels
  std::vector<std::string> notes;   // Russian: what the blind-zone rule did
  std::vector<std::string> errors;  // every problem at once; empty when the points are usable
  int levelDecimals = 3;            // decimals that keep every level apart in a file
};

ExportPoints PointsForExport(const CalibrationTable& table);

// The fewest decimals (at least 3) at which the rising levels all print differently.
int DecimalsKeepingLevelsApart(const CalibrationTable& rising);

}  // namespace zentrel::tank
