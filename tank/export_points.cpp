/*
 * Turns a calibration table into the points a platform table is written from. It sorts by level,
 * groups equal levels into runs and keeps each single point as it is. A repeated bottom or top
 * level collapses to one point with a Russian note, and a repeated level in between becomes an
 * error. It then picks the decimals that keep the kept levels apart.
 */
#include "tank/export_points.h"

#include <algorithm>

#include "tank/number_text.h"

namespace zentrel::tank {
namespace {

struct Run {
  size_t first = 0, count = 0;  // in the level-ordered table
};

// Levels are compared exactly as doubles, so 1.0 and 1.0000001 start separate runs.
std::vector<Run> RunsOfEqualLevel(const CalibrationTable& sorted) {
  std::vector<Run> runs;
  for (size_t i = 0; i < sorted.size(); ++i) {
    if (!runs.empty() && sorted[i].level == sorted[runs.back().first].level) {
      ++runs.back().count;
    } else {
      runs.push_back({i, 1});
    }
  }
  return runs;
}

std::string BlindZoneNote(const CalibrationTable& sorted, const Run& run, bool bottom, double kept) {
  double lo = sorted[run.first].litres, hi = lo;
  for (size_t i = run.first; i < run.first + run.count; ++i) {
    lo = std::min(lo, sorted[i].litres);
    hi = std::max(hi, sorted[i].litres);
  }
  return std::string(bottom ? "Мёртвая зона внизу" : "Мёртвая зона вверху") + ": на уровне " +
         NumberText(sorted[run.first].level) + " " + std::to_string(run.count) + " точки (" + LitresText(lo) + "–" +
         LitresText(hi) + " л), взято " + LitresText(kept) + " л — " +
         (bottom ? "наибольшее (столько входит, пока уровень не сдвинулся)"
                 : "наименьшее (при нём уровень был достигнут)");
}

// Level and other fields come from the run's first point; only litres change, to the run's largest
// at the bottom or smallest at the top.
TablePoint Kept(const CalibrationTable& sorted, const Run& run, bool bottom) {
  TablePoint kept = sorted[run.first];
  for (size_t i = run.first; i < run.first + run.count; ++i) {
    const double l = sorted[i].litres;
    if (bottom ? l > kept.litres : l < kept.litres) kept.litres = l;
  }
  return kept;
}

}  // namespace

// With fewer than two points the first try succeeds, so 3 is returned; 17 means no tried count
// separated every neighbour.
int DecimalsKeepingLevelsApart(const CalibrationTable& rising) {
  for (int decimals = 3; decimals < 17; ++decimals) {
    bool apart = true;
    for (size_t i = 1; i < rising.size() && apart; ++i) {
      apart = NumberText(rising[i].level, decimals) != NumberText(rising[i - 1].level, decimals);
    }
    if (apart) return decimals;
  }
  return 17;
}

ExportPoints PointsForExport(const CalibrationTable& table) {
  ExportPoints out;
  const CalibrationTable sorted = SortedByLevel(table);
  const std::vector<Run> runs = RunsOfEqualLevel(sorted);
  for (size_t r = 0; r < runs.size(); ++r) {
    const Run& run = runs[r];
    if (run.count == 1) {
      out.points.push_back(sorted[run.first]);
      continue;
    }
    // A table with a single run counts it as bottom only: three points at one level give one
    // point, then the fewer-than-2 error.
    const bool bottom = r == 0, top = r + 1 == runs.size() && runs.size() > 1;
    if (!bottom && !top) {
      out.errors.push_back("points " + std::to_string(run.first + 1) + " to " + std::to_string(run.first + run.count) +
                           " (in level order) have the same level " + NumberText(sorted[run.first].level, 6) +
                           " inside the table");
      continue;
    }
    const TablePoint kept = Kept(sorted, run, bottom);
    out.points.push_back(kept);
    out.notes.push_back(BlindZoneNote(sorted, run, bottom, kept.litres));
  }
  if (out.points.size() < 2) out.errors.push_back("the table needs points at 2 different levels at least");
  out.levelDecimals = DecimalsKeepingLevelsApart(out.points);
  return out;
}

}  // namespace zentrel::tank
