#pragma once
// A chart as inline SVG: lines in runs (a gap breaks the line), shaded spans, numbered marks and
// dots; the axes with their ticks. Values in the data's units; the chart maps them to its box.
#include <cstddef>
#include <string>
#include <vector>

namespace zentrel::documents {

struct ChartPoint {
  double x = 0, y = 0;
};

struct AxisTickLabel {
  double at = 0;
  std::string label;  // UTF-8, escaped when drawn
};

struct ChartAxis {
  double min = 0, max = 1;
  std::vector<AxisTickLabel> ticks;
  std::string title;
};

// A numbered sign at a point, with its tooltip; cssClass colours it ("refuel", "drain", "point").
struct ChartMark {
  double x = 0, y = 0;
  std::string label, title, cssClass;
};

struct ChartBand {
  double from = 0, to = 0;
  std::string title;
};

struct Chart {
  double width = 720, height = 300;  // SVG units; the page scales it to its width
  ChartAxis x, y;
  std::vector<std::vector<ChartPoint>> runs;  // each a polyline
  std::vector<ChartBand> bands;               // shaded across the whole height
  std::vector<ChartMark> marks;
  std::string label;  // what the chart shows, for readers that do not see it
};

// The plot's left and right edges inside the chart's width: what thinning is measured against.
constexpr double kPlotLeft = 58, kPlotRightMargin = 14;
inline double PlotWidth(const Chart& c) { return c.width - kPlotLeft - kPlotRightMargin; }

std::string ChartSvg(const Chart& chart);

// A run reduced to what `columns` pixel columns between xMin and xMax can show: the lowest and
// the highest point of each column, in their order, and the run's ends. A spike stays; a year of
// entries becomes a few thousand points.
std::vector<ChartPoint> Thinned(const std::vector<ChartPoint>& run, double xMin, double xMax, int columns);

// Round numbers for a value axis, about `count` of them over [min, max].
std::vector<AxisTickLabel> ValueTicks(double min, double max, int count, int decimals = 0);
// Ticks of a time axis (Unix seconds) at round local times: hours within a day or two, else days,
// at most `most` of them; labels "dd.mm" or "dd.mm hh:mm".
std::vector<AxisTickLabel> TimeTicks(double from, double to, int most);

}  // namespace zentrel::documents
