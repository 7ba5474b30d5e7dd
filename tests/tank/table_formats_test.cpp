#include "tank/table_formats.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>

#include "foundation/json_value.h"
#include "tank/traccar_expression.h"

namespace zentrel::tank {
namespace {

// Levels in any order, litres with fractions: what a real session gives.
const CalibrationTable kTable = {{220, 0}, {731.4, 40}, {480.5, 20.5}, {1410, 80}, {2993.7, 160}, {3850, 199.75}};

std::string Exported(TableFormat f, const CalibrationTable& t = kTable, ExportOptions o = {}) {
  std::string out, error;
  EXPECT_TRUE(ExportTable(t, f, out, error, o)) << error;
  return out;
}

// --- independent readers, written from each platform's documentation ---

// CSV: a "level,litres" header, then one "number,number" row per point.
CalibrationTable ReadCsv(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "level,litres");
  CalibrationTable t;
  while (std::getline(in, line)) {
    const size_t comma = line.find(',');
    EXPECT_NE(comma, std::string::npos) << line;
    EXPECT_EQ(line.find(';'), std::string::npos);
    t.push_back({std::strtod(line.substr(0, comma).c_str(), nullptr), std::strtod(line.substr(comma + 1).c_str(), nullptr)});
  }
  return t;
}

const char kNum[] = R"((-?\d+(?:\.\d+)?(?:[eE][-+]?\d+)?))";

// Navixy: a JSON array of objects with exactly the keys "in" and "out".
CalibrationTable ReadNavixy(const std::string& text) {
  std::string compact;
  for (char c : text) {
    if (!std::isspace(static_cast<unsigned char>(c))) compact += c;
  }
  const std::regex object(std::string(R"(\{"in":)") + kNum + R"(,"out":)" + kNum + R"(\})");
  const std::regex whole(std::string(R"(\[(\{"in":[^{}]*\},)*\{"in":[^{}]*\}\])"));
  EXPECT_TRUE(std::regex_match(compact, whole)) << compact;
  CalibrationTable t;
  for (std::sregex_iterator it(compact.begin(), compact.end(), object), end; it != end; ++it) {
    t.push_back({std::stod((*it)[1]), std::stod((*it)[2])});
  }
  return t;
}

// Wialon: rows {x, a, b}; a row holds from its x up to the next row's x: Y = a * X + b.
struct WialonRow {
  double x, a, b;
};
std::vector<WialonRow> ReadWialon(const std::string& text) {
  const std::regex row(std::string(R"(\{"x":)") + kNum + R"(,"a":)" + kNum + R"(,"b":)" + kNum + R"(\})");
  std::vector<WialonRow> rows;
  for (std::sregex_iterator it(text.begin(), text.end(), row), end; it != end; ++it) {
    rows.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3])});
  }
  return rows;
}
double WialonY(const std::vector<WialonRow>& rows, double x) {
  const WialonRow* use = &rows.front();
  for (const WialonRow& r : rows) {
    if (r.x <= x) use = &r;
  }
  return use->a * x + use->b;
}

// Traccar: evaluates the JEXL subset the expression uses after its missing-attribute guard:
// ?:, <, <=, >=, + - *, ( ), numbers and one attribute name. (The real engine runs it too: the
// traccar_jexl test.)
class Jexl {
public:
  Jexl(std::string text, std::string name, double value) : s_(std::move(text)), name_(std::move(name)), value_(value) {}
  double Run() {
    const double v = Ternary();
    Blank();
    EXPECT_EQ(p_, s_.size()) << "unread: " << s_.substr(p_);
    return v;
  }
  // How deep the parse went: what a JEXL parser's stack has to hold.
  size_t Depth() const { return most_; }

private:
  void Blank() {
    while (p_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[p_]))) ++p_;
  }
  bool Eat(const std::string& t) {
    Blank();
    if (s_.compare(p_, t.size(), t) != 0) return false;
    p_ += t.size();
    return true;
  }
  double Ternary() {
    most_ = std::max(most_, ++depth_);
    const double cond = Compare();
    double result = cond;
    if (Eat("?")) {
      const double yes = Ternary();
      EXPECT_TRUE(Eat(":"));
      const double no = Ternary();
      result = cond != 0 ? yes : no;
    }
    --depth_;
    return result;
  }
  double Compare() {
    const double left = Sum();
    if (Eat("<=")) return left <= Sum() ? 1 : 0;
    if (Eat(">=")) return left >= Sum() ? 1 : 0;
    if (Eat("<")) return left < Sum() ? 1 : 0;
    return left;
  }
  double Sum() {
    double v = Product();
    for (;;) {
      if (Eat("+")) v += Product();
      else if (Eat("-")) v -= Product();
      else return v;
    }
  }
  double Product() {
    double v = Atom();
    while (Eat("*")) v *= Atom();
    return v;
  }
  double Atom() {
    if (Eat("(")) {
      const double v = Ternary();
      EXPECT_TRUE(Eat(")"));
      return v;
    }
    if (Eat(name_)) return value_;
    Blank();
    if (p_ < s_.size() && s_[p_] == '-') {
      ++p_;
      return -Atom();
    }
    size_t used = 0;
    const double v = std::stod(s_.substr(p_), &used);
    p_ += used;
    return v;
  }
  std::string s_, name_;
  double value_;
  size_t p_ = 0, depth_ = 0, most_ = 0;
};

// Levels to compare at: every point, between points, and outside the table.
std::vector<double> Probes() {
  std::vector<double> levels = {0, 100, 4095};
  const CalibrationTable sorted = SortedByLevel(kTable);
  for (size_t i = 0; i < sorted.size(); ++i) {
    levels.push_back(sorted[i].level);
    if (i + 1 < sorted.size()) levels.push_back((sorted[i].level * 2 + sorted[i + 1].level) / 3);
  }
  return levels;
}

void ExpectSameTable(const CalibrationTable& got) {
  const CalibrationTable want = SortedByLevel(kTable);
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_DOUBLE_EQ(got[i].level, want[i].level);
    EXPECT_DOUBLE_EQ(got[i].litres, want[i].litres);
  }
}

TEST(TableFormats, CsvRoundTripsThroughAPlainReaderAndOurImport) {
  const std::string text = Exported(TableFormat::Csv);
  ExpectSameTable(ReadCsv(text));
  auto imported = ImportCsv(text);
  ASSERT_TRUE(imported);
  ExpectSameTable(*imported);
}

TEST(TableFormats, NavixyIsTheDocumentedInOutList) { ExpectSameTable(ReadNavixy(Exported(TableFormat::Navixy))); }

// The rows of the API form and of the unit file, with the closing rows: every level from 0 to
// 4095 gives the interpolation, the first litres below the table and the last above it.
TEST(TableFormats, WialonRowsGiveTheTableEverywhereAndCloseAtBothEnds) {
  const CalibrationTable sorted = SortedByLevel(kTable);
  for (TableFormat f : {TableFormat::Wialon, TableFormat::WialonTbl}) {
    const auto rows = ReadWialon(Exported(f));
    ASSERT_EQ(rows.size(), kTable.size() + 1);  // a flat row from 0, one per segment, a flat row at the top
    EXPECT_EQ(rows.front().x, 0);
    for (size_t i = 0; i < sorted.size(); ++i) EXPECT_DOUBLE_EQ(rows[i + 1].x, sorted[i].level);
    EXPECT_EQ(rows.back().a, 0);
    for (double level : Probes()) {
      EXPECT_NEAR(WialonY(rows, level), LitresAt(sorted, level).litres, 1e-6) << level;
    }
    for (double level = 0; level <= 4095; level += 1) {
      ASSERT_LE(WialonY(rows, level), sorted.back().litres + 1e-9) << level;
    }
  }
}

TEST(TableFormats, TraccarExpressionEvaluatesToTheInterpolationEverywhere) {
  ExportOptions o;
  o.traccarInput = "io327";
  const std::string expr = Exported(TableFormat::Traccar, kTable, o);
  const std::string guard = "empty(''+io327)?null:";
  ASSERT_EQ(expr.rfind(guard, 0), 0u) << expr;
  EXPECT_EQ(expr.find("??"), std::string::npos);
  const CalibrationTable sorted = SortedByLevel(kTable);
  for (double level : Probes()) {
    EXPECT_NEAR(Jexl(expr.substr(guard.size()), "io327", level).Run(), LitresAt(sorted, level).litres, 1e-6) << level;
  }
  o.traccarInput = "fuel) + 1 : (x";
  std::string out, error;
  EXPECT_FALSE(ExportTable(kTable, TableFormat::Traccar, out, error, o));
}

CalibrationTable Cylinder(size_t n, double top = 339) {
  CalibrationTable t;
  for (size_t i = 0; i < n; ++i) {
    const double h = double(i) / double(n - 1), a = std::acos(1 - 2 * h);
    t.push_back({4000 * h, top * (a - std::sin(a) * std::cos(a)) / M_PI});
  }
  return t;
}

TEST(TableFormats, TraccarExpressionIsBalancedAndFitsTheColumnThinningWhenItMust) {
  for (size_t n : {11u, 80u, 300u}) {
    const CalibrationTable table = Cylinder(n);
    std::string out, error;
    std::vector<std::string> notes;
    ExportOptions o;
    ASSERT_TRUE(ExportTable(table, TableFormat::Traccar, out, error, o, &notes)) << error;
    EXPECT_LE(out.size() - 1, kTraccarMaxChars) << n;
    const std::string body = out.substr(out.find("?null:") + 6);
    double worst = 0;
    for (const TablePoint& p : table) {
      Jexl jexl(body, "adc1", p.level);
      worst = std::max(worst, std::fabs(jexl.Run() - p.litres));
      // The two ends, then a balanced choice (a parenthesised branch counts twice here): a
      // chain would go one level deeper per point.
      EXPECT_LE(jexl.Depth(), 4 + 2 * size_t(std::ceil(std::log2(double(n))))) << n;
    }
    EXPECT_LE(worst, kTraccarMaxErrorShare * 339) << n;
    if (n == 300) {
      ASSERT_EQ(notes.size(), 1u);
      EXPECT_EQ(notes[0].rfind("Traccar: 300 → ", 0), 0u) << notes[0];
      EXPECT_NE(notes[0].find(" точек, погрешность ≤ "), std::string::npos) << notes[0];
    } else {
      EXPECT_TRUE(notes.empty()) << n;
    }
  }
}

TEST(TableFormats, ThinningKeepsEveryPointWithinTheToleranceWithTheFewestPoints) {
  const CalibrationTable table = Cylinder(101);
  const CalibrationTable thinned = ThinnedTable(table, 0.5);
  EXPECT_LT(thinned.size(), table.size());
  EXPECT_EQ(thinned.front().level, table.front().level);
  EXPECT_EQ(thinned.back().level, table.back().level);
  for (const TablePoint& p : table) EXPECT_LE(std::fabs(LitresAt(thinned, p.level).litres - p.litres), 0.5 + 1e-9);
  // One point fewer cannot do it: a tighter tolerance needs more.
  EXPECT_GT(ThinnedTable(table, 0.1).size(), thinned.size());
  // A straight line needs its two ends only.
  EXPECT_EQ(ThinnedTable({{0, 0}, {1, 1}, {2, 2}, {3, 3}}, 0).size(), 2u);
}

TEST(TableFormats, TraccarRefusesWhenThinningWouldCostMoreThanHalfAPercent) {
  // A saw tooth: no chord is close to the points, and too many points for 4000 characters.
  CalibrationTable saw;
  for (int i = 0; i < 300; ++i) saw.push_back({double(i * 10), double(i % 2 ? 100 : 0) + i});
  std::string out, error;
  EXPECT_FALSE(ExportTable(saw, TableFormat::Traccar, out, error));
  EXPECT_NE(error.find("0.5 %"), std::string::npos) << error;
}

// Blind zones: several litres at the bottom level and at the top level. One rule for every
// format, said in the notes; a level repeated inside the table is refused, every one named.
TEST(TableFormats, BlindZonesExportToEveryFormatByOneRule) {
  const CalibrationTable blind = {{0, 0}, {0, 5}, {0, 12}, {480, 40}, {900, 80}, {1200, 110}, {1200, 118}};
  ExportOptions o;
  o.navixyTrackerId = 1;
  o.navixySensorId = 2;
  for (const FormatInfo& f : TableFormats()) {
    std::string out, error;
    std::vector<std::string> notes;
    ASSERT_TRUE(ExportTable(blind, f.format, out, error, o, &notes)) << f.name << ": " << error;
    ASSERT_EQ(notes.size(), 2u) << f.name;
    EXPECT_NE(notes[0].find("на уровне 0 3 точки"), std::string::npos) << notes[0];
    EXPECT_NE(notes[0].find("взято 12 л"), std::string::npos) << notes[0];
    EXPECT_NE(notes[1].find("на уровне 1200 2 точки"), std::string::npos) << notes[1];
    EXPECT_NE(notes[1].find("взято 110 л"), std::string::npos) << notes[1];
  }
  auto back = ImportCsv(Exported(TableFormat::Csv, blind));
  ASSERT_TRUE(back);
  ASSERT_EQ(back->size(), 4u);
  EXPECT_EQ((*back)[0].litres, 12);
  EXPECT_EQ((*back)[3].litres, 110);

  const CalibrationTable inside = {{0, 0}, {300, 20}, {300, 25}, {600, 40}, {600, 45}, {900, 60}};
  for (const FormatInfo& f : TableFormats()) {
    std::string out, error;
    EXPECT_FALSE(ExportTable(inside, f.format, out, error, o)) << f.name;
    EXPECT_NE(error.find("level 300"), std::string::npos) << error;
    EXPECT_NE(error.find("level 600"), std::string::npos) << error;
  }
}

// Levels closer than the file's usual three decimals keep the decimals they need.
TEST(TableFormats, NoTwoExportedLevelsAreEqual) {
  const CalibrationTable close = {{0.1201, 0}, {0.1204, 10}, {0.5, 20}};
  ExportOptions o;
  o.navixyTrackerId = 1;
  o.navixySensorId = 2;
  for (const FormatInfo& f : TableFormats()) {
    const std::string out = Exported(f.format, close, o);
    EXPECT_NE(out.find("0.1201"), std::string::npos) << f.name << ": " << out;
    EXPECT_NE(out.find("0.1204"), std::string::npos) << f.name << ": " << out;
  }
  auto back = ImportCsv(Exported(TableFormat::Csv, close));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->size(), 3u);
}

// The unit properties file, read as JSON: what Wialon's import looks for.
TEST(TableFormats, WialonUnitFileHoldsOneFuelSensorWithTheTable) {
  ExportOptions o;
  o.wialonSensorName = "Бак \"левый\"";
  o.wialonParameter = "rs485_fls02";
  const std::string text = Exported(TableFormat::Wialon, kTable, o);
  json::Value root;
  std::string error;
  ASSERT_TRUE(json::Parse(text, root, error)) << error << text;
  EXPECT_EQ(root.StringAt("type").value_or(""), "avl_unit");
  const json::Value* sensors = root.ArrayAt("sensors");
  ASSERT_TRUE(sensors);
  ASSERT_EQ(sensors->items.size(), 1u);
  const json::Value& s = sensors->items[0];
  EXPECT_EQ(s.StringAt("n").value_or(""), o.wialonSensorName);
  EXPECT_EQ(s.StringAt("t").value_or(""), "fuel level");
  EXPECT_EQ(s.StringAt("p").value_or(""), "rs485_fls02");
  EXPECT_EQ(s.IntAt("f").value_or(0) & 0x40, 0x40);  // bounds apply to litres
  json::Value config;
  ASSERT_TRUE(json::Parse(s.StringAt("c").value_or(""), config, error)) << error;
  EXPECT_EQ(config.NumberAt("lower_bound"), 0);
  EXPECT_EQ(config.NumberAt("upper_bound"), 199.75);
  const json::Value* tbl = s.ArrayAt("tbl");
  ASSERT_TRUE(tbl);
  EXPECT_EQ(tbl->items.size(), kTable.size() + 1);

  o.wialonLower = 5;
  o.wialonUpper = 190;
  ASSERT_TRUE(json::Parse(Exported(TableFormat::Wialon, kTable, o), root, error));
  ASSERT_TRUE(json::Parse(root.ArrayAt("sensors")->items[0].StringAt("c").value_or(""), config, error));
  EXPECT_EQ(config.NumberAt("lower_bound"), 5);
  EXPECT_EQ(config.NumberAt("upper_bound"), 190);
}

TEST(TableFormats, NavixyRequestIsTheDocumentedBodyAroundTheData) {
  std::string out, error;
  EXPECT_FALSE(ExportTable(kTable, TableFormat::NavixyRequest, out, error));
  EXPECT_NE(error.find("--navixy-tracker"), std::string::npos) << error;
  ExportOptions o;
  o.navixyTrackerId = 123456;
  o.navixySensorId = 12345;
  const std::string text = Exported(TableFormat::NavixyRequest, kTable, o);
  json::Value root;
  ASSERT_TRUE(json::Parse(text, root, error)) << error;
  EXPECT_EQ(root.IntAt("tracker_id"), 123456);
  EXPECT_EQ(root.IntAt("sensor_id"), 12345);
  EXPECT_TRUE(root.StringAt("hash"));
  const size_t data = text.find("\"data\":");
  ASSERT_NE(data, std::string::npos);
  ExpectSameTable(ReadNavixy(text.substr(data + 7, text.rfind('}') - data - 7)));
}

TEST(TableFormats, XyPairsAreTabSeparatedLinesWithoutHeader) {
  std::istringstream in(Exported(TableFormat::Xy));
  CalibrationTable t;
  std::string line;
  while (std::getline(in, line)) {
    const size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    t.push_back({std::stod(line.substr(0, tab)), std::stod(line.substr(tab + 1))});
  }
  ExpectSameTable(t);
}

TEST(TableFormats, NamesAreWhatHelpLists) {
  for (const FormatInfo& f : TableFormats()) EXPECT_EQ(FormatByName(f.name), f.format);
  EXPECT_FALSE(FormatByName("flespi"));
}

// The same table as Excel with Russian settings saves it, in both encodings, and as written by
// hand: the same points as the plain CSV.
TEST(CsvImportForms, ARussianSpreadsheetGivesTheSamePointsAsThePlainCsv) {
  const std::string plain = "level,litres\n220,0\n480.5,20.5\n731.4,40\n1410,80\n2993.7,160\n3850,199.75\n";
  const std::string utf8 = "\xEF\xBB\xBF\xD0\xA3\xD1\x80\xD0\xBE\xD0\xB2\xD0\xB5\xD0\xBD\xD1\x8C;"
                           "\xD0\x9B\xD0\xB8\xD1\x82\xD1\x80\xD1\x8B\r\n"  // Уровень;Литры
                           "220;0\r\n480,5;20,5\r\n731,4;40\r\n1410;80\r\n2993,7;160\r\n3850;199,75\r\n";
  const std::string cp1251 = "\xD3\xF0\xEE\xE2\xE5\xED\xFC;\xCB\xE8\xF2\xF0\xFB\r\n"  // Уровень;Литры
                             "220;0\r\n480,5;20,5\r\n731,4;40\r\n1410;80\r\n2993,7;160\r\n3850;199,75\r\n";
  const std::string swapped = "litres;level\n0;220\n20,5;480,5\n40;731,4\n80;1410\n160;2993,7\n199,75;3850\n";
  const std::string thousands = "\"level\";\"litres\";;\n220;0;;\n480,5;20,5;;\n731,4;40;;\n1 410;80;;\n"
                                "2\xC2\xA0" "993,7;160;;\n3850;199,75;;\n";
  const std::string tabs = "220\t0\n480,5\t20,5\n731,4\t40\n1410\t80\n2993,7\t160\n3850\t199,75\n";
  for (const std::string& text : {plain, utf8, cp1251, swapped, thousands, tabs}) {
    std::string error;
    auto t = ImportCsv(text, &error);
    ASSERT_TRUE(t) << error << "\n" << text;
    ExpectSameTable(*t);
  }
}

TEST(CsvImportForms, EveryProblemIsListedAtOnce) {
  std::string error;
  EXPECT_FALSE(ImportCsv("level,litres\n220,0\nfull,600\n300,x\n400\n500,50\n", &error));
  for (const char* line : {"line 3", "line 4", "line 5"}) EXPECT_NE(error.find(line), std::string::npos) << error;
  EXPECT_EQ(error.find("line 6"), std::string::npos) << error;
}

TEST(CsvImportForms, AHeaderIsReadByItsNamesInEitherOrder) {
  auto t = ImportCsv("litres,level\n0,220\n20,480\n");
  ASSERT_TRUE(t);
  EXPECT_EQ((*t)[1].level, 480);
  EXPECT_EQ((*t)[1].litres, 20);
  t = ImportCsv("Литры;Уровень\n0;220\n20;480\n");
  ASSERT_TRUE(t);
  EXPECT_EQ((*t)[1].level, 480);
  std::string error;
  EXPECT_FALSE(ImportCsv("a,b\n0,220\n", &error));
  EXPECT_NE(error.find("header"), std::string::npos) << error;
}

struct CsvCase {
  std::string name;
  std::string text;
  size_t points;  // 0: rejected
};
void PrintTo(const CsvCase& c, std::ostream* os) { *os << c.name; }


class CsvImport : public testing::TestWithParam<CsvCase> {};

TEST_P(CsvImport, ReadsWhatPeopleSaveAndRejectsTheRest) {
  std::string error;
  auto t = ImportCsv(GetParam().text, &error);
  if (GetParam().points == 0) {
    EXPECT_FALSE(t);
    EXPECT_FALSE(error.empty());
  } else {
    ASSERT_TRUE(t) << error;
    EXPECT_EQ(t->size(), GetParam().points);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, CsvImport,
    testing::Values(CsvCase{"NoHeader", "220,0\n480,20\n", 2}, CsvCase{"CrLfAndBom", "\xEF\xBB\xBFlevel,litres\r\n220,0\r\n480,20\r\n", 2},
                    CsvCase{"Semicolon", "level;litres\n220;0\n480;20\n", 2},
                    CsvCase{"Tab", "level\tlitres\n220\t0\n480\t20\n", 2},
                    CsvCase{"BlankLines", "level,litres\n\n220,0\n  \n480,20\n\n", 2},
                    CsvCase{"DecimalCommaWithSemicolons", "level;litres\n220;0,5\n", 1},
                    CsvCase{"DecimalCommaWithCommas", "220,0,5\n", 0}, CsvCase{"OnlyHeader", "level,litres\n", 0},
                    CsvCase{"TextRow", "level,litres\n220,0\nfull,600\n", 0}, CsvCase{"NotANumber", "nan,1\ninf,2\n", 0},
                    CsvCase{"NanFirstRowIsNoHeader", "nan,0\n220,0\n480,20\n", 0},
                    CsvCase{"QuotedCells", "\"level\",\"litres\"\n\"220\",\"0\"\n", 1},
                    CsvCase{"Empty", "", 0}),
    [](const testing::TestParamInfo<CsvCase>& info) { return info.param.name; });

}  // namespace
}  // namespace zentrel::tank
