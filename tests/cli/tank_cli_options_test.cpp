/*
 * Checks how ParseArguments turns command lines for tank-calibrate, convert-table, fuel-report and
 * log into the parsed options, and which argument lists it refuses with a message that says why.
 * Every parse goes through Parse, whose SecretSources find no environment variable and no readable
 * file, so no result depends on the machine running the test. Successful parses are checked field
 * by field in ParseResult.options (tank, tank.exportOptions, fuel), and refusals are matched by a
 * fragment of the error text. A few tests also read help pages through FindPage and PageText, or
 * check that ReportParameters turns the fuel options' minutes into seconds.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/zentrel-cli/cli_options.h"
#include "apps/zentrel-cli/cli_pages.h"

namespace zentrel::cli {
namespace {

// Every environment lookup yields nothing, and every file read fails with an error message, so any
// option that would fall back on a secret source gets nothing.
SecretSources NoSecrets() {
  SecretSources s;
  s.environment = [](const char*) { return std::optional<std::string>(); };
  s.readFile = [](const std::string&, std::string& error) {
    error = "no files here";
    return std::optional<std::string>();
  };
  return s;
}

// Each call builds fresh sources, so no test can leave state behind for the next one.
ParseResult Parse(const std::vector<std::string>& args) { return ParseArguments(args, NoSecrets()); }

// One command line sets every calibration option at once; "--demo" comes before the command, and
// the two exports must keep the order they were given in.
TEST(TankCliOptions, TankCalibrateTakesTheSessionParametersAndExports) {
  const ParseResult r = Parse({"--demo", "tank-calibrate", "--portion", "20.5", "--start", "10", "--points", "12",
                               "--settle", "6", "--rise", "20", "--band", "2", "--poll", "3", "--auto", "--idle", "60",
                               "--export", "csv:a.csv", "--export", "wialon:b:c.json", "--out", "s.json"});
  ASSERT_EQ(r.error, "");
  const TankOptions& t = r.options.tank;
  EXPECT_EQ(r.options.command, Command::TankCalibrate);
  EXPECT_EQ(t.portion, 20.5);
  EXPECT_EQ(t.start, 10);
  EXPECT_EQ(t.points, 12);
  EXPECT_EQ(t.settleSeconds, 6);
  EXPECT_EQ(t.rise, 20);
  EXPECT_EQ(t.band, 2);
  EXPECT_EQ(t.pollSeconds, 3);
  EXPECT_TRUE(t.automatic);
  EXPECT_EQ(t.idleSeconds, 60);
  ASSERT_EQ(t.exports.size(), 2u);
  EXPECT_EQ(t.exports[0].first, tank::TableFormat::Csv);
  EXPECT_EQ(t.exports[1].first, tank::TableFormat::Wialon);
  EXPECT_EQ(t.exports[1].second, "b:c.json");  // only the first colon ends the format
  EXPECT_EQ(r.options.out, "s.json");
  // A session lasts as long as the pouring; the usual time-out would end it.
  EXPECT_EQ(r.options.timeoutSeconds, 86400);
  // An explicit --timeout wins over the calibration's long default even when it is placed before
  // the command.
  EXPECT_EQ(Parse({"--timeout", "600", "tank-calibrate", "--portion", "5"}).options.timeoutSeconds, 600);
}

// name serves both as the printed parameter and as the generated test name, so each one must be
// unique and usable as a gtest name.
struct BadArgs {
  std::string name;
  std::vector<std::string> args;
  std::string error;  // a part of the message
};

// gtest prints a failing parameter with this; printing only the name keeps long argument lists,
// such as the 201-byte vehicle, out of the output.
void PrintTo(const BadArgs& b, std::ostream* os) { *os << b.name; }

class TankCliRefuses : public testing::TestWithParam<BadArgs> {};

// A parse that succeeds leaves error empty, so find returns npos and the case fails; printing
// r.error shows the message that actually came back.
TEST_P(TankCliRefuses, WithAMessageSayingWhy) {
  const ParseResult r = Parse(GetParam().args);
  EXPECT_NE(r.error.find(GetParam().error), std::string::npos) << r.error;
}

// The cases sit just past each limit: the vehicle is 201 bytes against a limit of 200, and --poll
// 11 is refused while 3 is accepted in the first test.
INSTANTIATE_TEST_SUITE_P(
    Args, TankCliRefuses,
    testing::Values(BadArgs{"NoPortion", {"tank-calibrate"}, "needs --portion"},
                    BadArgs{"PortionNotANumber", {"tank-calibrate", "--portion", "20l"}, "--portion takes a number"},
                    BadArgs{"PollOutOfRange", {"tank-calibrate", "--portion", "20", "--poll", "11"}, "--poll takes"},
                    BadArgs{"PointsNotWhole", {"tank-calibrate", "--portion", "20", "--points", "2.5"}, "whole number"},
                    BadArgs{"UnknownFormat", {"table", "--export", "flespi:x.json"}, "FORMAT one of csv wialon wialon-tbl navixy navixy-request traccar xy"},
                    BadArgs{"ExportWithoutFile", {"table", "--export", "csv:"}, "--export takes FORMAT:FILE"},
                    BadArgs{"NavixyTrackerNotWhole", {"table", "--navixy-tracker", "1.5"}, "whole number"},
                    BadArgs{"WialonUpperNotANumber", {"table", "--wialon-upper", "full"}, "--wialon-upper takes a number"},
                    BadArgs{"ConvertWithoutExport", {"convert-table", "in.csv"}, "needs IN.csv and --export"},
                    BadArgs{"ConvertWithoutInput", {"convert-table", "--export", "csv:x"}, "needs IN.csv"},
                    BadArgs{"CertificateWithoutFile", {"convert-table", "s.json", "--certificate", ""}, "--certificate needs a file"},
                    BadArgs{"OverlongVehicle", {"convert-table", "s.json", "--certificate", "a.html", "--vehicle",
                                                std::string(201, 'x')}, "at most 200 bytes"},
                    BadArgs{"StillUnknownOptions", {"read", "--bogus"}, "unknown option: --bogus"}),
    [](const testing::TestParamInfo<BadArgs>& info) { return info.param.name; });

// convert-table takes its input as a positional argument, and its help page must name every export
// format and platform option checked below.
TEST(TankCliOptions, ConvertTableTakesItsInputAndHelpListsTheFormats) {
  const ParseResult r = Parse({"convert-table", "in.csv", "--export", "traccar:t.txt", "--traccar-attribute", "io9"});
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.options.command, Command::ConvertTable);
  EXPECT_EQ(r.options.tank.input, "in.csv");
  EXPECT_EQ(r.options.tank.exportOptions.traccarInput, "io9");
  const std::string help = PageText(*FindPage("convert-table"));
  for (const char* word : {"convert-table IN.csv", "wialon", "wialon-tbl", "navixy-request",
                           "traccar", "xy", "\"fuel\"", "--wialon-sensor", "--wialon-param", "--wialon-lower",
                           "--navixy-tracker", "--navixy-sensor"}) {
    EXPECT_NE(help.find(word), std::string::npos) << word;
  }
}

// The sensor name in Cyrillic must arrive byte for byte; the Wialon bounds parse as numbers with
// fractions and the Navixy ids as unsigned whole numbers.
TEST(TankCliOptions, PlatformOptionsGoToTheExports) {
  const ParseResult r = Parse({"convert-table", "in.csv", "--export", "wialon:t.wlp", "--wialon-sensor", "Бак 2",
                               "--wialon-param", "fls2", "--wialon-lower", "3", "--wialon-upper", "330.5",
                               "--navixy-tracker", "123456", "--navixy-sensor", "12345"});
  ASSERT_EQ(r.error, "");
  const tank::ExportOptions& o = r.options.tank.exportOptions;
  EXPECT_EQ(o.wialonSensorName, "Бак 2");
  EXPECT_EQ(o.wialonParameter, "fls2");
  EXPECT_EQ(o.wialonLower, 3);
  EXPECT_EQ(o.wialonUpper, 330.5);
  EXPECT_EQ(o.navixyTrackerId, 123456u);
  EXPECT_EQ(o.navixySensorId, 12345u);
}

// The refused lists cover a missing log, --window 33 out of range, "2.0" as not whole, a zero
// volume, a second positional, "--table sensor" (which log accepts) and an empty report path.
TEST(FuelCliOptions, FuelReportTakesItsFileAndParameters) {
  const ParseResult r = Parse({"fuel-report", "log.txt", "--table", "t.csv", "--min-volume", "20.5", "--window", "9",
                               "--json"});
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.options.command, Command::FuelReport);
  EXPECT_EQ(r.options.fuel.input, "log.txt");
  EXPECT_EQ(r.options.fuel.table, "t.csv");
  EXPECT_EQ(r.options.fuel.minVolume, 20.5);
  EXPECT_EQ(r.options.fuel.window, 9);
  EXPECT_TRUE(r.options.json);
  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"fuel-report"}, {"fuel-report", "a.txt", "--window", "33"},
        {"fuel-report", "a.txt", "--window", "2.0"}, {"fuel-report", "a.txt", "--min-volume", "0"},
        {"fuel-report", "a.txt", "b.txt"}, {"fuel-report", "a.txt", "--table", "sensor"},
        {"fuel-report", "a.txt", "--report", ""}}) {
    // The last argument is printed to identify which list failed.
    EXPECT_NE(Parse(bad).error, "") << bad.back();
  }
  // The input is any saved log now, not only a measurements file.
  EXPECT_NE(PageText(*FindPage("fuel-report")).find("fuel-report LOG"), std::string::npos);
}

// Every parameter of the log window's report, in its units (minutes), on both report commands;
// the calibration's --rise and --settle stay the calibration's.
TEST(FuelCliOptions, TheWindowsParametersInItsUnits) {
  // Both report commands take the same minute options; log needs --days and no positional, while
  // fuel-report needs its log as the first argument after the command.
  for (const char* command : {"fuel-report", "log"}) {
    std::vector<std::string> args = {command, "--rise", "12", "--join", "0", "--settle", "2.5", "--report", "r.csv"};
    if (std::string(command) == "log") args.insert(args.end(), {"--days", "1"});
    else args.insert(args.begin() + 1, "a.txt");
    const ParseResult r = Parse(args);
    ASSERT_EQ(r.error, "") << command;
    EXPECT_EQ(r.options.fuel.riseMinutes, 12) << command;
    EXPECT_EQ(r.options.fuel.joinMinutes, 0) << command;
    EXPECT_EQ(r.options.fuel.settleMinutes, 2.5) << command;
    // Worked numbers: 12 minutes × 60 gives 720 s, 2.5 × 60 gives 150 s, and 0 stays 0, so
    // fractions of a minute survive the conversion.
    const tank::FuelReportParameters p = ReportParameters(r.options.fuel);
    EXPECT_EQ(p.maxRiseSeconds, 720u);
    EXPECT_EQ(p.joinSeconds, 0u);
    EXPECT_EQ(p.settleSeconds, 150u);
    EXPECT_EQ(p.window, tank::FuelReportParameters{}.window);  // not given: the default
  }
  // Here --rise and --settle fill the calibration's own fields, and the fuel report's rise stays
  // unset.
  const ParseResult tank = Parse({"--demo", "tank-calibrate", "--portion", "5", "--rise", "20", "--settle", "6"});
  ASSERT_EQ(tank.error, "");
  EXPECT_EQ(tank.options.tank.rise, 20);
  EXPECT_EQ(tank.options.tank.settleSeconds, 6);
  EXPECT_FALSE(tank.options.fuel.riseMinutes);

  // "+03:00" is 3 × 3600 = 10800 seconds east of UTC.
  const ParseResult zone = Parse({"fuel-report", "a.csv", "--tz", "+03:00"});
  ASSERT_EQ(zone.error, "");
  EXPECT_EQ(zone.options.fuel.utcOffsetSeconds, 10800);
}

// Per-kind minimum volumes and values that are no reading reach the report's parameters; a bad
// value is refused with the option named.
TEST(FuelCliOptions, PerKindMinimumsAndIgnoredValues) {
  // --ignore can be repeated, and its values collect in the order given.
  const ParseResult r = Parse({"fuel-report", "a.txt", "--min-refuel", "30", "--min-drain", "15", "--ignore", "0",
                               "--ignore", "4095"});
  ASSERT_EQ(r.error, "");
  const tank::FuelReportParameters p = ReportParameters(r.options.fuel);
  EXPECT_EQ(p.minRefuel, 30);
  EXPECT_EQ(p.minDrain, 15);
  EXPECT_EQ(p.minVolume, 0);  // not given: it follows the data
  EXPECT_EQ(p.ignoreValues, (std::vector<uint32_t>{0, 4095}));
  // log refuses report options unless it writes a report, and the message says so.
  const ParseResult log = Parse({"log", "--days", "1", "--ignore", "0"});
  EXPECT_NE(log.error.find("for its report"), std::string::npos) << log.error;

  const struct {
    std::vector<std::string> args;
    const char* error;
  } bad[] = {
      {{"fuel-report", "a.txt", "--ignore", "-1"}, "--ignore takes a sensor value"},
      {{"fuel-report", "a.txt", "--ignore", "1.5"}, "--ignore takes a sensor value"},
      {{"fuel-report", "a.txt", "--min-drain", "0"}, "--min-drain takes a volume above 0"},
  };
  // Each case must fail with a message that names the option.
  for (const auto& c : bad) {
    EXPECT_NE(Parse(c.args).error.find(c.error), std::string::npos) << c.args.back();
  }
}

// Each range is probed one step beyond its edge: rise 2 to 240, join 0 to 240, settle 0 to 120.
TEST(FuelCliOptions, RefusesParametersOutsideTheWindowsRangesAndOutputsOverInputs) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"fuel-report", "a.txt", "--rise", "1"}, "--rise takes minutes from 2 to 240"},
      {{"fuel-report", "a.txt", "--rise", "241"}, "--rise takes minutes from 2 to 240"},
      {{"fuel-report", "a.txt", "--join", "-1"}, "--join takes minutes from 0 to 240"},
      {{"fuel-report", "a.txt", "--settle", "121"}, "--settle takes minutes from 0 to 120"},
      {{"fuel-report", "a.txt", "--settle", "x"}, "--settle takes minutes"},
      {{"fuel-report", "a.txt", "--tz", "Moscow"}, "--tz takes a zone"},
      {{"log", "--days", "1", "--rise", "10"}, "--report"},
      {{"log", "--days", "1", "--report", "r.csv", "--tz", "+03:00"}, "--tz is for fuel-report"},
      {{"fuel-report", "x.txt", "--report", "x.txt"}, "would overwrite the log"},
      {{"fuel-report", "dir/../x.txt", "--report", "./x.txt"}, "would overwrite the log"},
      {{"fuel-report", "x.txt", "--table", "t.csv", "--report", "t.csv"}, "would overwrite the table"},
      {{"convert-table", "s.json", "--export", "csv:s.json"}, "would overwrite the table"},
  };
  // On a mismatch the actual error is printed next to the last argument.
  for (const auto& [args, error] : cases) EXPECT_NE(Parse(args).error.find(error), std::string::npos) << args.back() << ": " << Parse(args).error;
  // The same base name with another extension is a different file and is accepted.
  EXPECT_EQ(Parse({"convert-table", "s.json", "--export", "csv:s.csv"}).error, "");
}

// A download reports in one go; the report's options without --report would be silently unused.
TEST(FuelCliOptions, LogTakesAReportWithItsTable) {
  // For log, "--table sensor" is accepted, whereas fuel-report refuses it.
  const ParseResult r = Parse({"log", "--days", "30", "--table", "sensor", "--report", "r.csv", "--min-volume", "15"});
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.options.command, Command::Log);
  EXPECT_EQ(r.options.fuel.table, "sensor");
  EXPECT_EQ(r.options.fuel.report, "r.csv");
  EXPECT_EQ(r.options.fuel.minVolume, 15);
  // None of these lists has --report; bad[3] is the option that needed it.
  for (const std::vector<std::string>& bad : {std::vector<std::string>{"log", "--days", "1", "--table", "t.csv"},
                                              {"log", "--days", "1", "--window", "9"},
                                              {"log", "--days", "1", "--min-volume", "5"}}) {
    EXPECT_NE(Parse(bad).error.find("--report"), std::string::npos) << bad[3];
  }
}

// The certificate needs no export, and the page of a report needs no CSV.
TEST(DocumentCliOptions, CertificateAndPageTakeTheirFilesAndTheFields) {
  // Cyrillic letters, angle brackets and an ampersand must come through the parser unchanged.
  const ParseResult r = Parse({"convert-table", "s.json", "--certificate", "akt.html", "--vehicle", "А <1>", "--tank-name",
                               "левый", "--technician", "Петров", "--customer", "Ромашка & Ко"});
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.options.tank.certificate, "akt.html");
  EXPECT_EQ(r.options.tank.vehicle, "А <1>");
  EXPECT_EQ(r.options.tank.tankName, "левый");
  EXPECT_EQ(r.options.tank.technician, "Петров");
  EXPECT_EQ(r.options.tank.customer, "Ромашка & Ко");
  // --html alone is enough for log, and the CSV report path stays unset.
  const ParseResult log = Parse({"log", "--days", "30", "--table", "sensor", "--html", "fuel.html"});
  ASSERT_EQ(log.error, "");
  EXPECT_EQ(log.options.fuel.html, "fuel.html");
  EXPECT_FALSE(log.options.fuel.report);
}

}  // namespace
}  // namespace zentrel::cli
