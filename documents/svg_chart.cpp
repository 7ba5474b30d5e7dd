/*
 * Renders a Chart as an SVG string and builds the runs and ticks it draws. Frame maps data
 * coordinates onto the plot box, which runs from kPlotLeft to the right margin across and from
 * kTop down to kBottom above the chart's foot. Bands, Axes, Lines and Marks each draw one layer
 * through a Frame, and ChartSvg stacks them so the shading lies beneath the grid and the marks lie
 * on top. Thinned, ValueTicks and TimeTicks prepare a Chart's runs and tick lists before ChartSvg
 * draws it.
 */
#include "documents/svg_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "documents/html_text.h"
#include "documents/local_time.h"

namespace zentrel::documents {
namespace {

// Room above the plot and below it; the lower room holds the tick labels and the x axis title.
constexpr double kTop = 12, kBottom = 40;

// Coordinates are written with one decimal, for example 12.345 becomes "12.3".
std::string Px(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", v);
  return text;
}

struct Frame {
  const Chart& c;
  double Left() const { return kPlotLeft; }
  double Right() const { return c.width - kPlotRightMargin; }
  double Bottom() const { return c.height - kBottom; }
  // A zero-width range puts every value in the middle instead of dividing by zero. Example: x from
  // 0 to 100 with width 720 maps 50 to 58 + 0.5 × 648 = 382.
  double X(double v) const {
    const double span = c.x.max - c.x.min;
    return Left() + (span > 0 ? (v - c.x.min) / span : 0.5) * (Right() - Left());
  }
  double Y(double v) const {
    const double span = c.y.max - c.y.min;
    // SVG y grows downward, so a larger value is subtracted from the bottom edge.
    return Bottom() - (span > 0 ? (v - c.y.min) / span : 0.5) * (Bottom() - kTop);
  }
};

std::string Axes(const Frame& f) {
  std::string s = "<g class=\"axes\" stroke=\"#999\" stroke-width=\"0.6\">";
  // The grid lines are drawn before the frame rectangle, so the frame lies over them.
  for (const AxisTickLabel& t : f.c.y.ticks) {
    s += "<line x1=\"" + Px(f.Left()) + "\" x2=\"" + Px(f.Right()) + "\" y1=\"" + Px(f.Y(t.at)) + "\" y2=\"" +
         Px(f.Y(t.at)) + "\" stroke=\"#e2e2e2\"/>";
  }
  s += "<rect x=\"" + Px(f.Left()) + "\" y=\"" + Px(kTop) + "\" width=\"" + Px(f.Right() - f.Left()) + "\" height=\"" +
       Px(f.Bottom() - kTop) + "\" fill=\"none\"/></g>\n";
  for (const AxisTickLabel& t : f.c.y.ticks) {
    s += "<text x=\"" + Px(f.Left() - 4) + "\" y=\"" + Px(f.Y(t.at) + 4) + "\" text-anchor=\"end\">" +
         Escaped(t.label) + "</text>";
  }
  for (const AxisTickLabel& t : f.c.x.ticks) {
    s += "<line x1=\"" + Px(f.X(t.at)) + "\" x2=\"" + Px(f.X(t.at)) + "\" y1=\"" + Px(f.Bottom()) + "\" y2=\"" +
         Px(f.Bottom() + 4) + "\" stroke=\"#999\"/><text x=\"" + Px(f.X(t.at)) + "\" y=\"" + Px(f.Bottom() + 16) +
         "\" text-anchor=\"middle\">" + Escaped(t.label) + "</text>";
  }
  s += "<text x=\"" + Px((f.Left() + f.Right()) / 2) + "\" y=\"" + Px(f.c.height - 6) + "\" text-anchor=\"middle\">" +
       Escaped(f.c.x.title) + "</text>";
  // The y title is moved to x 12 at mid-height, then rotated to read from bottom to top.
  s += "<text transform=\"translate(12," + Px((kTop + f.Bottom()) / 2) + ") rotate(-90)\" text-anchor=\"middle\">" +
       Escaped(f.c.y.title) + "</text>\n";
  return s;
}

std::string Bands(const Frame& f) {
  std::string s;
  for (const ChartBand& b : f.c.bands) {
    // Bands are kept inside the plot by clamping and given at least 1.5 units of width, so a short
    // gap stays visible.
    const double x0 = std::clamp(f.X(b.from), f.Left(), f.Right()), x1 = std::clamp(f.X(b.to), f.Left(), f.Right());
    s += "<rect class=\"gap\" x=\"" + Px(x0) + "\" y=\"" + Px(kTop) + "\" width=\"" + Px(std::max(x1 - x0, 1.5)) +
         "\" height=\"" + Px(f.Bottom() - kTop) + "\" fill=\"#d9d9d9\" fill-opacity=\"0.7\"><title>" + Escaped(b.title) +
         "</title></rect>";
  }
  return s.empty() ? s : s + "\n";
}

std::string Lines(const Frame& f) {
  std::string s;
  for (const auto& run : f.c.runs) {
    if (run.empty()) continue;
    s += "<polyline class=\"curve\" fill=\"none\" stroke=\"#1d5fa8\" stroke-width=\"1.3\" stroke-linejoin=\"round\" points=\"";
    for (size_t i = 0; i < run.size(); ++i) s += (i ? " " : "") + Px(f.X(run[i].x)) + "," + Px(f.Y(run[i].y));
    s += "\"/>\n";
  }
  return s;
}

std::string Marks(const Frame& f) {
  std::string s;
  for (const ChartMark& m : f.c.marks) {
    // An unknown class falls back to the curve's blue.
    const std::string colour = m.cssClass == "refuel" ? "#1f7a33" : m.cssClass == "drain" ? "#b3261e" : "#1d5fa8";
    const double x = f.X(m.x), y = f.Y(m.y);
    s += "<g class=\"mark " + Escaped(m.cssClass) + "\"><title>" + Escaped(m.title) + "</title>";
    // A mark without a label is a plain dot; a labelled mark gets a dashed line across the plot's
    // full height and a numbered disc.
    if (m.label.empty()) {
      s += "<circle cx=\"" + Px(x) + "\" cy=\"" + Px(y) + "\" r=\"3.2\" fill=\"" + colour + "\"/></g>";
      continue;
    }
    s += "<line x1=\"" + Px(x) + "\" x2=\"" + Px(x) + "\" y1=\"" + Px(kTop) + "\" y2=\"" + Px(f.Bottom()) +
         "\" stroke=\"" + colour + "\" stroke-width=\"0.8\" stroke-dasharray=\"3 2\"/>";
    s += "<circle cx=\"" + Px(x) + "\" cy=\"" + Px(y) + "\" r=\"8\" fill=\"" + colour + "\"/><text x=\"" + Px(x) +
         "\" y=\"" + Px(y + 3.5) + "\" text-anchor=\"middle\" style=\"fill:#fff;font-size:10px;font-weight:bold\">" +
         Escaped(m.label) + "</text></g>\n";
  }
  return s;
}

// Picks the smallest of 1, 2, 2.5, 5 or 10 times a power of ten that is at least `rough`. Example:
// 37 has magnitude 10 and gives 5 × 10 = 50; 0 or NaN gives 1.
double NiceStep(double rough) {
  if (!(rough > 0)) return 1;
  const double magnitude = std::pow(10, std::floor(std::log10(rough)));
  for (double m : {1.0, 2.0, 2.5, 5.0, 10.0}) {
    if (m * magnitude >= rough) return m * magnitude;
  }
  return 10 * magnitude;
}

}  // namespace

std::string ChartSvg(const Chart& chart) {
  const Frame f{chart};
  std::string s = "<svg viewBox=\"0 0 " + Px(chart.width) + " " +
                  Px(chart.height) + "\" role=\"img\" aria-label=\"" + Escaped(chart.label) + "\">\n";
  s += "<clipPath id=\"plot\"><rect x=\"" + Px(f.Left()) + "\" y=\"" + Px(kTop) + "\" width=\"" +
       Px(f.Right() - f.Left()) + "\" height=\"" + Px(f.Bottom() - kTop) + "\"/></clipPath>\n";
  // Layer order is bands, axes, lines clipped to the plot, then marks without clipping, so a mark
  // at the plot's edge is drawn whole.
  s += Bands(f) + Axes(f) + "<g clip-path=\"url(#plot)\">" + Lines(f) + "</g>" + Marks(f);
  return s + "</svg>\n";
}

std::vector<ChartPoint> Thinned(const std::vector<ChartPoint>& run, double xMin, double xMax, int columns) {
  // Short runs, and runs with no more than two points per column, come back unchanged because
  // thinning could not shrink them.
  if (run.size() <= 4 || columns <= 0 || !(xMax > xMin) || run.size() <= static_cast<size_t>(columns) * 2) return run;
  std::vector<ChartPoint> out;
  // A point at exactly xMax gets index `columns`, one past the last column; points outside the
  // range get columns of their own.
  const auto column = [&](double x) { return static_cast<long>(std::floor((x - xMin) / (xMax - xMin) * columns)); };
  size_t i = 0;
  while (i < run.size()) {
    const long c = column(run[i].x);
    size_t lo = i, hi = i, j = i;
    // Points are grouped by consecutive equal columns, so a run with x in ascending order visits
    // each column once.
    for (; j < run.size() && column(run[j].x) == c; ++j) {
      if (run[j].y < run[lo].y) lo = j;
      if (run[j].y > run[hi].y) hi = j;
    }
    // The low and the high point are pushed in index order, so the line keeps its direction; a
    // column whose peak comes before its dip gives the peak first.
    out.push_back(run[std::min(lo, hi)]);
    if (lo != hi) out.push_back(run[std::max(lo, hi)]);
    i = j;
  }
  // The run ends where it ends, not at its column's extreme.
  if (out.front().x != run.front().x) out.insert(out.begin(), run.front());
  if (out.back().x != run.back().x) out.push_back(run.back());
  return out;
}

std::vector<AxisTickLabel> ValueTicks(double min, double max, int count, int decimals) {
  std::vector<AxisTickLabel> ticks;
  if (!(max > min) || count < 1) return ticks;
  // Example: 0 to 137 with count 5 gives rough 27.4 and step 50, so the ticks are 0, 50 and 100.
  const double step = NiceStep((max - min) / count);
  // The small tolerance keeps a tick that falls exactly on max despite drift from repeated
  // addition.
  for (double v = std::ceil(min / step) * step; v <= max + step * 1e-9; v += step) {
    ticks.push_back({v, RuNumber(v, decimals)});
  }
  return ticks;
}

std::vector<AxisTickLabel> TimeTicks(double from, double to, int most) {
  std::vector<AxisTickLabel> ticks;
  if (!(to > from) || most < 1) return ticks;
  constexpr double kHour = 3600, kDay = 86400;
  const double steps[] = {kHour, 3 * kHour, 6 * kHour, 12 * kHour, kDay, 2 * kDay, 7 * kDay, 14 * kDay, 30 * kDay, 61 * kDay};
  double step = steps[std::size(steps) - 1];
  for (double s : steps) {
    // Takes the smallest step that gives at most `most` ticks; a span too long even for that keeps
    // 61 days.
    if ((to - from) / s <= most) {
      step = s;
      break;
    }
  }
  // Round in local time: the offset of the span's start holds for its ticks (a change of the
  // clocks within moves a label by an hour, never its place).
  const double offset = static_cast<double>(ToLocal(static_cast<int64_t>(from)).offsetSeconds);
  // Example: with offset +10800 and a 6 h step, the offset is added before rounding and taken off
  // after, so the ticks fall at local 00, 06, 12 and 18 h.
  for (double t = std::ceil((from + offset) / step) * step - offset; t <= to; t += step) {
    const LocalTime l = ToLocal(static_cast<int64_t>(t));
    char text[24];
    // Steps of a day or more show only the date.
    if (step >= kDay) std::snprintf(text, sizeof text, "%02d.%02d", l.day, l.month);
    else std::snprintf(text, sizeof text, "%02d.%02d %02d:%02d", l.day, l.month, l.hour, l.minute);
    ticks.push_back({t, text});
  }
  return ticks;
}

}  // namespace zentrel::documents
