#include "ui/behaviour/list_rules.h"

#include <algorithm>

#include "foundation/text_codec.h"
#include "sensor_data/catalogue.h"
#include "sensor_data/sensor_parameters.h"

namespace zentrel {

namespace {

// Names of the values derived from WM's bit fields (wm_alg and the like) start in lower case
// (Latin, or Cyrillic in Windows-1251).
bool DerivedName(const std::string& name) {
  if (name.empty()) return false;
  const auto c = static_cast<unsigned char>(name[0]);
  return (c >= 'a' && c <= 'z') || c >= 0xE0 || c == 0xB8;
}

bool ValidAt(const SensorParameters& p, uint32_t index) {
  const CZentrelValue* v = p.Value(index);
  return v && v->valid;
}

}  // namespace

const ListColumns kParameterListColumns{{"Парам.", "Назначение", "Значение"}, {4, 10, 4}};
const ListColumns kTableColumns{{"№", "Уровень", "Литры"}, {1, 5, 5}};

std::vector<int> ColumnWidths(int usableWidth, std::span<const int> weights) {
  int total = 0;
  for (int w : weights) total += w;
  std::vector<int> out(weights.size(), 0);
  if (total <= 0 || usableWidth <= 0) return out;
  const int unit = usableWidth / total, rest = usableWidth % total;
  for (size_t i = 0; i < weights.size(); ++i) out[i] = unit * weights[i] + (i == 0 ? rest : 0);
  return out;
}

std::vector<int> ColumnWidthsWithFirstAtLeast(int usableWidth, std::span<const int> weights, int firstMinimum) {
  std::vector<int> out = ColumnWidths(usableWidth, weights);
  if (out.size() < 2 || out[0] >= firstMinimum) return out;
  const int first = std::min(firstMinimum, usableWidth / 2);
  if (first <= out[0]) return out;
  const std::vector<int> others = ColumnWidths(usableWidth - first, weights.subspan(1));
  out[0] = first;
  std::copy(others.begin(), others.end(), out.begin() + 1);
  return out;
}

namespace {

std::vector<int> TextColumnWidths(int usableWidth, std::span<const int> weights, std::span<const int> textWidths) {
  const size_t n = weights.size();
  const auto text = [&](size_t i) { return i < textWidths.size() ? std::max(textWidths[i], 0) : 0; };
  // A column whose share is narrower than its text takes its text's width; the others share
  // what is left, until no share is too narrow.
  std::vector<bool> fixed(n, false);
  std::vector<int> out(n, 0);
  for (;;) {
    int rest = usableWidth;
    std::vector<int> freeWeights;
    for (size_t i = 0; i < n; ++i) {
      if (fixed[i]) rest -= text(i);
      else freeWeights.push_back(weights[i]);
    }
    const std::vector<int> shares = ColumnWidths(std::max(rest, 0), freeWeights);
    bool changed = false;
    for (size_t i = 0, k = 0; i < n; ++i) {
      if (fixed[i]) {
        out[i] = text(i);
        continue;
      }
      out[i] = shares[k++];
      if (out[i] < text(i)) fixed[i] = changed = true;
    }
    if (!changed) return out;
  }
}

}  // namespace

std::vector<int> HistoryListColumnWidths(int usableWidth, std::span<const int> weights, std::span<const int> textWidths,
                                         int givesWay) {
  std::vector<int> out = TextColumnWidths(usableWidth, weights, textWidths);
  int total = 0;
  for (int w : out) total += w;
  if (givesWay < 0 || static_cast<size_t>(givesWay) >= out.size() || total <= usableWidth) return out;
  const size_t g = static_cast<size_t>(givesWay);
  out[g] = std::max(usableWidth / 4, usableWidth - (total - out[g]));
  return out;
}

std::vector<int> ReportListColumnWidths(int innerWidth, int scrollBarWidth, std::span<const int> weights,
                                        int firstTextWidth) {
  return ColumnWidthsWithFirstAtLeast(innerWidth - scrollBarWidth, weights, firstTextWidth);
}

ListContent ParameterListRows(const SensorParameters& p) {
  ListContent content;
  for (const auto& v : p.values) {
    if (!v || !v->valid) continue;
    content.rows.push_back({{DerivedName(v->name) ? std::string() : Cp1251ToUtf8(v->name), Cp1251ToUtf8(v->description),
                             Cp1251ToUtf8(v->text)}});
  }
  content.validCount = content.rows.size();
  return content;
}

ListContent CalibrationTableRows(const SensorParameters& p) {
  ListContent content;
  auto text = [&p](uint32_t index) { return ValidAt(p, index) ? Cp1251ToUtf8(p.Value(index)->text) : std::string("нд"); };
  for (int k = 1; k <= kTablePoints; ++k) {
    const uint32_t ft = kParamFirstTable + 2 * static_cast<uint32_t>(k - 1);  // FLk follows FTk
    if (ValidAt(p, ft)) ++content.validCount;
    content.rows.push_back({{std::to_string(k), text(ft), text(ft + 1)}});
  }
  return content;
}

}  // namespace zentrel
