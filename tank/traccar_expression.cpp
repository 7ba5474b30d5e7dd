/*
 * Builds a JEXL expression that maps the input attribute to litres. Values outside the table are
 * clamped to the end litres; inside it, a balanced tree of comparisons picks one linear segment.
 * When the text exceeds kTraccarMaxChars, the table is thinned. Chord errors for all point pairs
 * are computed once, a dynamic program keeps the fewest points whose chords stay within a
 * tolerance, and a binary search over the distinct errors finds the smallest tolerance that fits.
 * Slopes divide by level differences, so levels must be strictly increasing.
 */
#include "tank/traccar_expression.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "tank/number_text.h"

namespace zentrel::tank {
namespace {

// Fixed notation (JEXL 3.1 reads no exponent) with `significant` digits.
std::string FixedText(double value, int significant = 10) {
  if (value == 0 || !std::isfinite(value)) return "0";
  // For 1234.5 the magnitude is 3 and 10 - 1 - 3 gives 6 decimals; for 0.0123 it is -2, giving 11.
  // Trailing zeros are then trimmed: "1234.500000" becomes "1234.5".
  const int magnitude = static_cast<int>(std::floor(std::log10(std::fabs(value))));
  const int decimals = std::clamp(significant - 1 - magnitude, 0, 15);
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  if (ec != std::errc()) return "0";
  std::string text(buf, end);
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  // Rounding a tiny negative value can leave "-0".
  return text == "-0" ? "0" : text;
}

struct Writer {
  const CalibrationTable& t;
  const std::string& in;
  int levelDecimals;

  std::string Level(size_t i) const { return NumberText(t[i].level, levelDecimals); }
  // Segment i, from point i to point i + 1: b + s * level.
  std::string Leaf(size_t i) const {
    // For points (100, 10) and (200, 30), s = 0.2 and b = -10, giving "-10+0.2*adc1". A zero slope
    // leaves just b.
    const double s = (t[i + 1].litres - t[i].litres) / (t[i + 1].level - t[i].level);
    const double b = t[i].litres - s * t[i].level;
    std::string text = FixedText(b);
    const std::string slope = FixedText(std::fabs(s));
    if (slope != "0") text += (s < 0 ? "-" : "+") + slope + "*" + in;
    return text;
  }
  std::string Tree(size_t lo, size_t hi) const {
    if (lo == hi) return Leaf(lo);
    // mid rounds up, so both halves are non-empty. Segment k runs from level k up to level k + 1.
    // With 5 points (segments 0..3): in<L2?(segments 0..1):segments 2..3.
    const size_t mid = (lo + hi + 1) / 2;
    return in + "<" + Level(mid) + "?(" + Tree(lo, mid - 1) + "):" + Tree(mid, hi);
  }
  std::string Whole() const {
    const size_t n = t.size();
    // empty(''+in) yields null when the attribute is absent. The trailing newline is why size() -
    // 1 is compared with the limit. At least two points are needed, since n - 2 indexes the last
    // segment.
    return "empty(''+" + in + ")?null:" + in + "<=" + Level(0) + "?" + FixedText(t[0].litres) + ":" + in +
           ">=" + Level(n - 1) + "?" + FixedText(t[n - 1].litres) + ":" + Tree(0, n - 2) + "\n";
  }
};

// Largest distance of the points between i and j from the chord i-j.
double ChordError(const CalibrationTable& t, size_t i, size_t j) {
  double worst = 0;
  // For the chord from (0, 0) to (100, 50), s = 0.5; the point (50, 30) lies |25 - 30| = 5 L off
  // it.
  const double s = (t[j].litres - t[i].litres) / (t[j].level - t[i].level);
  for (size_t k = i + 1; k < j; ++k) {
    worst = std::max(worst, std::fabs(t[i].litres + s * (t[k].level - t[i].level) - t[k].litres));
  }
  return worst;
}

using ErrorMatrix = std::vector<std::vector<double>>;

ErrorMatrix ChordErrors(const CalibrationTable& t) {
  // Entries with j < i + 2 stay 0: neighbouring points have nothing between them, so every
  // neighbour pair passes any tolerance of 0 or more.
  ErrorMatrix e(t.size(), std::vector<double>(t.size(), 0));
  for (size_t i = 0; i < t.size(); ++i) {
    for (size_t j = i + 2; j < t.size(); ++j) e[i][j] = ChordError(t, i, j);
  }
  return e;
}

// Fewest points by dynamic programming over the chords that stay within the tolerance.
CalibrationTable Thinned(const CalibrationTable& t, const ErrorMatrix& e, double tolerance) {
  const size_t n = t.size();
  // count[j] is the fewest kept points from point 0 to point j, and max marks j as not yet
  // reachable. Because neighbour chords cost 0, every j is reachable, and the walk back from n - 1
  // always ends at 0. Both end points are therefore always kept.
  std::vector<size_t> count(n, std::numeric_limits<size_t>::max()), from(n, 0);
  count[0] = 1;
  for (size_t j = 1; j < n; ++j) {
    for (size_t i = 0; i < j; ++i) {
      if (count[i] == std::numeric_limits<size_t>::max() || e[i][j] > tolerance) continue;
      if (count[i] + 1 < count[j]) {
        count[j] = count[i] + 1;
        from[j] = i;
      }
    }
  }
  CalibrationTable kept;
  for (size_t j = n - 1;; j = from[j]) {
    kept.push_back(t[j]);
    if (j == 0) break;
  }
  std::reverse(kept.begin(), kept.end());
  return kept;
}

double WorstError(const CalibrationTable& original, const CalibrationTable& thinned) {
  double worst = 0;
  for (const TablePoint& p : original) worst = std::max(worst, std::fabs(LitresAt(thinned, p.level).litres - p.litres));
  return worst;
}

std::string NoteText(size_t from, size_t to, double error) {
  // The error gets three decimals below 0.1 L and two otherwise, with a decimal comma: 0.042
  // becomes "0,042".
  std::string err = NumberText(error, error < 0.1 ? 3 : 2);
  for (char& c : err) {
    if (c == '.') c = ',';
  }
  return "Traccar: " + std::to_string(from) + " → " + std::to_string(to) + " точек, погрешность ≤ " + err + " л";
}

}  // namespace

CalibrationTable ThinnedTable(const CalibrationTable& rising, double tolerance) {
  return Thinned(rising, ChordErrors(rising), tolerance);
}

TraccarExpression MakeTraccarExpression(const CalibrationTable& rising, const std::string& input, int levelDecimals) {
  TraccarExpression out;
  std::string full = Writer{rising, input, levelDecimals}.Whole();
  if (full.size() - 1 <= kTraccarMaxChars) {
    out.text = std::move(full);
    out.points = rising.size();
    return out;
  }
  if (rising.size() > kTraccarMaxThinnedPoints) {
    out.error = "the Traccar expression would take more than " + std::to_string(kTraccarMaxChars) +
                " characters, and a table of more than " + std::to_string(kTraccarMaxThinnedPoints) +
                " points is not thinned";
    return out;
  }
  const ErrorMatrix e = ChordErrors(rising);
  std::vector<double> candidates;
  // Every matrix entry becomes a candidate, so 0 is always among them. The largest candidate
  // bounds the chord from the first point to the last, which thins the table to two points.
  for (const auto& row : e) candidates.insert(candidates.end(), row.begin(), row.end());
  std::sort(candidates.begin(), candidates.end());
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
  // The smallest tolerance whose table fits: fewer points as the tolerance grows.
  size_t lo = 0, hi = candidates.size() - 1;
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    const CalibrationTable t = Thinned(rising, e, candidates[mid]);
    if (Writer{t, input, levelDecimals}.Whole().size() - 1 <= kTraccarMaxChars) hi = mid;
    else lo = mid + 1;
  }
  const CalibrationTable thinned = Thinned(rising, e, candidates[lo]);
  // The error is measured through LitresAt at every original level, not taken from the chord
  // matrix.
  out.maxError = WorstError(rising, thinned);
  // The bound scales with the top litres: a share of 0.005 on a 400 L top allows 2 L.
  const double allowed = kTraccarMaxErrorShare * std::fabs(rising.back().litres);
  if (out.maxError > allowed) {
    out.error = "the Traccar expression holds at most " + std::to_string(kTraccarMaxChars) + " characters: thinned to " +
                std::to_string(thinned.size()) + " points the table is off by up to " + NumberText(out.maxError, 2) +
                " L, more than 0.5 % of the tank (" + NumberText(allowed, 2) + " L)";
    return out;
  }
  out.text = Writer{thinned, input, levelDecimals}.Whole();
  out.points = thinned.size();
  out.note = NoteText(rising.size(), thinned.size(), out.maxError);
  return out;
}

}  // namespace zentrel::tank
