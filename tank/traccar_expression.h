#pragma once
// A calibration table as a Traccar computed attribute: a JEXL expression over the position
// attribute holding the sensor's level, giving litres (Traccar's "fuel" attribute).
//  - A position without the attribute gives null without an error under Traccar's strict engine:
//    empty() catches the undefined variable, and '' + level keeps 0 from counting as empty (JEXL
//    3.1 takes the number 0 for empty). No "??": older engines do not parse it.
//  - A balanced choice between the segments: the nesting grows with log2 of the points.
//  - Traccar keeps an expression in 4000 characters: a longer one is made from the fewest points
//    that keep every point of the table within an error, the smallest error that fits; past
//    0.5 % of the tank the table is refused.
#include <string>

#include "tank/calibration_table.h"

namespace zentrel::tank {

constexpr size_t kTraccarMaxChars = 4000;
constexpr double kTraccarMaxErrorShare = 0.005;  // of the table's top litres
constexpr size_t kTraccarMaxThinnedPoints = 1000;

struct TraccarExpression {
  std::string text;   // empty when refused
  std::string note;   // Russian, when thinned: "80 → 41 точек, погрешность ≤ 0,2 л"
  std::string error;  // why refused
  double maxError = 0;  // litres, at the table's points
  size_t points = 0;    // in the expression
};

// `rising`: strictly rising levels, 2 points at least; `input` a plain identifier.
TraccarExpression MakeTraccarExpression(const CalibrationTable& rising, const std::string& input,
                                        int levelDecimals = 3);

// The fewest points of `rising` (first and last kept) whose interpolation is within `tolerance`
// litres of every point.
CalibrationTable ThinnedTable(const CalibrationTable& rising, double tolerance);

}  // namespace zentrel::tank
