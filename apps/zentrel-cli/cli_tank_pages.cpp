// The pages of the tank commands and the export options (their parser: cli_tank_options.cpp).
#include "apps/zentrel-cli/cli_pages.h"
#include "tank/table_formats.h"

namespace zentrel::cli {
namespace {

const char* const kTankJson =
    "With --json: \"points\" (level, litres, manual), \"checks\" (point, kind, text), \"session\" (the file) "
    "and "
    "\"files\" (the exports); a session that could not be saved adds \"session_saved\": false and "
    "\"session_error\" and ends with status 1.\n";

std::vector<OptionDoc> CertificateFields() {
  return {{"--vehicle",
           "TEXT",
           "the vehicle, stored in the session and shown on the certificate",
           ValueKind::Text,
           {}},
          {"--tank-name", "TEXT", "the tank's name (the same)", ValueKind::Text, {}},
          {"--technician", "TEXT", "who calibrated (the same)", ValueKind::Text, {}},
          {"--customer", "TEXT", "for whom (the same)", ValueKind::Text, {}},
          {"--certificate",
           "FILE.html",
           "write the calibration certificate: a self-contained HTML page to print and sign",
           ValueKind::File,
           {}}};
}

std::string FormatList() {
  std::string text =
      "Export formats (one point per level: at a repeated bottom level the largest litres are kept, at "
      "a repeated top level the smallest; said on stderr and in \"notes\"):\n";
  for (const tank::FormatInfo& format : tank::TableFormats())
    text += "  " + std::string(format.name) + ": " + std::string(format.description) + "\n";
  return text;
}

std::vector<OptionDoc> Concat(std::vector<OptionDoc> a, const std::vector<OptionDoc>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

CommandPage TankCalibratePage() {
  CommandPage page;
  page.name = "tank-calibrate";
  page.group = CommandGroup::Tank;
  page.summary = "guided tank calibration, portion by portion";
  page.synopsis =
      "--portion L [--tank L] [--out SESSION.json | --resume SESSION.json] [--export FORMAT:FILE]... "
      "[--auto] [OPTIONS]";
  page.description =
      "Pour L litres at a time. A point is taken when the level has risen by R units and the readings stay "
      "within "
      "+-D units as long as the slosh seen needs: three readings at least, S seconds at most, the whole S "
      "when no "
      "move from a steady level was seen.\n"
      "On a terminal: Enter takes a point now, u deletes the last point, q ends. The session is saved after "
      "every "
      "point; --resume goes on with a saved one (only the sensor it was started with). A session holds 1000 "
      "points "
      "at most. A lost radio link pauses the run and it goes on when the link is back. On every way out "
      "(q, the end of --auto, Ctrl+C) the sensor is taken out "
      "of its calibration mode and its flag TT read back: exit status 1 when TT is not 0. The session has no "
      "time "
      "limit unless --timeout is given.\n" +
      std::string(kTankJson);
  std::vector<OptionDoc> own = {
      {"--portion", "L", "litres poured at a time (required unless --resume)", ValueKind::Text, {}},
      {"--start", "L", "litres in the tank at the start (default 0)", ValueKind::Text, {}},
      {"--tank", "L", "the tank's volume, for the checks", ValueKind::Text, {}},
      {"--points", "N", "with --auto: end after N points", ValueKind::Text, {}},
      {"--settle", "S", "longest wait for a steady level, seconds (default 8)", ValueKind::Text, {}},
      {"--rise", "R", "rise in sensor units that starts a point (default 15)", ValueKind::Text, {}},
      {"--band", "D", "steady means within +-D units (default 3)", ValueKind::Text, {}},
      {"--poll", "S", "seconds between readings, 1..10 (default 2)", ValueKind::Text, {}},
      {"--out",
       "SESSION.json",
       "the session file (default: in the data folder's Tank folder)",
       ValueKind::File,
       {}},
      {"--resume", "SESSION.json", "go on with a saved session", ValueKind::File, {}},
      {"--auto",
       "",
       "no prompts; ends after --points points or when the level has not risen for --idle seconds",
       ValueKind::None,
       {}},
      {"--idle", "S", "with --auto: end after S seconds without a rise (default 300)", ValueKind::Text, {}}};
  page.options = Concat(Concat(own, ExportOptionDocs()), CertificateFields());
  page.shared = SessionSharedOptions();
  page.examples = {
      "zentrel-cli --port /dev/ttyACM0 --sensor E123456 tank-calibrate --portion 20 --tank 400 "
      "--export csv:tank.csv --export wialon:tank.wlp",
      "zentrel-cli --demo tank-calibrate --portion 10 --auto --points 5 --out demo-tank.json",
      "zentrel-cli --port /dev/ttyACM0 tank-calibrate --resume demo-tank.json"};
  page.exitStatus = SessionExitStatus("the sensor refused, a session not saved, or TT not 0 at the end",
                                      "4   interrupted (Ctrl+C); a second Ctrl+C gives the switch-back up\n");
  return page;
}

CommandPage ConvertTablePage() {
  CommandPage page;
  page.name = "convert-table";
  page.group = CommandGroup::Offline;
  page.summary = "convert a table, re-open a calibration session";
  page.synopsis = "IN.csv|SESSION.json --export FORMAT:FILE... [--certificate FILE.html]";
  page.description =
      "IN.csv is a level,litres table; SESSION.json a stored calibration session (its points, checks and "
      "exports). "
      "The file's content tells which, and no export may overwrite it. The certificate fields, when given, "
      "replace "
      "the session's for the page.\n" +
      FormatList() + kTankJson;
  page.arguments = ArgumentKind::Files;
  page.options = Concat(ExportOptionDocs(), CertificateFields());
  page.shared = OfflineSharedOptions();
  page.examples = {"zentrel-cli convert-table tank.csv --export wialon:tank.wlp --wialon-sensor Бак",
                   "zentrel-cli convert-table demo-tank.json --certificate tank.html --technician Иванов"};
  page.exitStatus = "0   done\n1   a file could not be read or written\n64  usage error\n";
  return page;
}

}  // namespace

std::vector<OptionDoc> ExportOptionDocs() {
  std::string formats;
  for (const tank::FormatInfo& format : tank::TableFormats())
    formats += (formats.empty() ? "" : ", ") + std::string(format.name);
  return {
      {"--export",
       "FORMAT:FILE",
       "export the table, repeatable; FORMAT: " + formats +
           " (zentrel-cli help convert-table says what each is)",
       ValueKind::Export,
       {}},
      {"--traccar-attribute",
       "NAME",
       "the position attribute with the level (default adc1); make the expression Traccar's computed "
       "attribute "
       "\"fuel\" (litres), not \"fuelLevel\" (a percentage)",
       ValueKind::Text,
       {}},
      {"--wialon-sensor", "NAME", "the Wialon sensor's name (default Топливо)", ValueKind::Text, {}},
      {"--wialon-param", "NAME", "the message parameter with the level (default adc1)", ValueKind::Text, {}},
      {"--wialon-lower", "L", "the sensor's lower bound in litres (default 0)", ValueKind::Text, {}},
      {"--wialon-upper", "L", "the upper bound (default: the table's top)", ValueKind::Text, {}},
      {"--navixy-tracker", "ID", "the tracker of the navixy-request body", ValueKind::Text, {}},
      {"--navixy-sensor", "ID", "the sensor of the navixy-request body", ValueKind::Text, {}}};
}

std::vector<CommandPage> TankPages() { return {TankCalibratePage(), ConvertTablePage()}; }

}  // namespace zentrel::cli
