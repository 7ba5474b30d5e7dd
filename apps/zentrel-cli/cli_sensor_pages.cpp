// The pages of the commands that read and write one sensor (their options: cli_options.cpp).
#include "apps/zentrel-cli/cli_pages.h"

namespace zentrel::cli {
namespace {

const char* const kValuesJson =
    "Each value is printed as the main window shows it: NAME TEXT # description, one a line.\n"
    "With --json one object: \"tracker\" (model, board, software, kind, dialect \"GATC\" or \"C\", station), "
    "\"answer\" (code, e.g. \"AGA\", or null; refused; refusal_flag 1 refused, 0 accepted, -1 unknown; text) "
    "and "
    "\"values\", each with index, name (\"UT\", \"wm_alg\", ...), type (1 integer, 2 real, 0 text, 3 "
    "password), "
    "text as the window shows it (\"****\" for a password, \"нд\" for a value not sent), value (the number "
    "of types "
    "1 and 2, else null) and description (Russian).\n";

const char* const kValuesJsonPointer = "With --json: the object described on zentrel-cli help read.\n";

CommandPage Page(std::string name, std::string summary, std::string synopsis, std::string description,
                 std::vector<OptionDoc> options, std::vector<std::string> examples) {
  CommandPage page;
  page.name = std::move(name);
  page.group = CommandGroup::Sensor;
  page.summary = std::move(summary);
  page.synopsis = std::move(synopsis);
  page.description = std::move(description);
  page.options = std::move(options);
  page.shared = SessionSharedOptions();
  page.examples = std::move(examples);
  page.exitStatus = SessionExitStatus();
  return page;
}

CommandPage PortsPage() {
  CommandPage page = Page("ports", "list the serial ports; mark the trackers (USB 0483:5740)", "",
                          "No connection is made. With --json: \"ports\", each with path, tracker (true for "
                          "0483:5740), vendor_id, product_id, manufacturer, product, serial.\n",
                          {}, {"zentrel-cli ports", "zentrel-cli --json ports"});
  page.shared = {"--json"};
  page.exitStatus = "0   done\n64  usage error\n";
  return page;
}

CommandPage TablePage() {
  return Page("table", "read the 50-point calibration table (\"GF\")", "[--export FORMAT:FILE]...",
              std::string("Prints the points as point, level, volume (\"нд\" for a point not sent).\n") +
                  kValuesJsonPointer,
              ExportOptionDocs(),
              {"zentrel-cli --port /dev/ttyACM0 --sensor E123456 table",
               "zentrel-cli --demo table --export csv:tank.csv --export wialon:tank.wlp"});
}

CommandPage SetModePage() {
  return Page(
      "set-mode", "write the work mode of a fuel or tilt sensor",
      "--algorithm 0|1 --range 0|1 --smoothing 0..15 --thermal 0|1 | --wm N",
      std::string("A fuel sensor takes the four fields together; a tilt sensor its mode word as "
                  "entered.\n") +
          kValuesJsonPointer,
      {{"--algorithm", "0|1", "the level algorithm (fuel sensor)", ValueKind::Choice, {"0", "1"}},
       {"--range", "0|1", "the measuring range (fuel sensor)", ValueKind::Choice, {"0", "1"}},
       {"--smoothing", "0..15", "the smoothing (fuel sensor)", ValueKind::Text, {}},
       {"--thermal", "0|1", "thermal compensation: 0 on, 1 off (fuel sensor)", ValueKind::Choice, {"0", "1"}},
       {"--wm", "N", "the mode word of a tilt sensor", ValueKind::Text, {}}},
      {"zentrel-cli --demo set-mode --algorithm 1 --range 0 --smoothing 5 --thermal 0",
       "zentrel-cli --port /dev/ttyACM0 --sensor EU123456 set-mode --wm 3"});
}

CommandPage CalibratePage() {
  return Page("calibrate", "calibrate: empty, full, or both levels", "--empty | --full | --low N --high N",
              std::string(kValuesJsonPointer),
              {{"--empty", "", "the current reading is the empty level", ValueKind::None, {}},
               {"--full", "", "the current reading is the full level", ValueKind::None, {}},
               {"--low", "N", "the empty level, with --high", ValueKind::Text, {}},
               {"--high", "N", "the full level, with --low", ValueKind::Text, {}}},
              {"zentrel-cli --demo calibrate --empty",
               "zentrel-cli --port /dev/ttyACM0 --sensor E123456 calibrate --low 30 --high 4000"});
}

CommandPage ChangePasswordPage() {
  return Page(
      "change-password", "change the sensor's password",
      "(--new-file FILE | --new N) [--old-file FILE | --old N] [--factory]",
      std::string("The old password is by default the sensor password (shared options).\n") +
          kValuesJsonPointer,
      {{"--new-file", "FILE", "the new password, a number (\"-\": standard input)", ValueKind::File, {}},
       {"--new", "N", "the same as an argument (visible in ps)", ValueKind::Text, {}},
       {"--old-file", "FILE", "the old password (\"-\": standard input)", ValueKind::File, {}},
       {"--old", "N", "the same as an argument (visible in ps)", ValueKind::Text, {}},
       {"--factory", "", "the old password is the factory password", ValueKind::None, {}}},
      {"zentrel-cli --port /dev/ttyACM0 --sensor E123456 --sensor-password-file sensor.pwd "
       "change-password --new-file -",
       "zentrel-cli --demo change-password --new 4711"});
}

}  // namespace

std::vector<CommandPage> SensorPages() {
  return {
      PortsPage(),
      Page(
          "read", "read the settings (\"GA\"), print every valid value", "", kValuesJson, {},
          {"zentrel-cli --demo read", "zentrel-cli --port /dev/ttyACM0 --sensor E123456 read --json",
           "zentrel-cli --server cfg.example.net:5455 --tracker-id 12345 --tracker-password-file tracker.pwd "
           "--sensor E123456 read"}),
      Page("readings", "read the current readings (\"GD\")", "", kValuesJsonPointer, {},
           {"zentrel-cli --demo readings",
            "zentrel-cli --port /dev/ttyACM0 --sensor E123456 readings --json"}),
      Page("poll", "read the level every 5 s, N times", "[--count N]",
           "With --json one object a read: poll (its number), level (text), value, changed.\n",
           {{"--count", "N", "how many reads (default 3)", ValueKind::Text, {}}},
           {"zentrel-cli --demo poll",
            "zentrel-cli --port /dev/ttyACM0 --sensor E123456 poll --count 20 --json"}),
      TablePage(),
      [] {
        CommandPage page = Page("send", "send a sensor command as typed, print the answer", "TEXT",
                                std::string(kValuesJsonPointer), {}, {"zentrel-cli --demo send GA"});
        page.arguments = ArgumentKind::Text;
        return page;
      }(),
      SetModePage(),
      CalibratePage(),
      Page("set-times", "write the on (accumulation) and off times", "--on N --off N", kValuesJsonPointer,
           {{"--on", "N", "the on (accumulation) time", ValueKind::Text, {}},
            {"--off", "N", "the off time", ValueKind::Text, {}}},
           {"zentrel-cli --port /dev/ttyACM0 --sensor EU123456 --rescan 2 set-times --on 10 --off 60"}),
      Page("set-horizon", "set the horizon of a tilt sensor", "", kValuesJsonPointer, {},
           {"zentrel-cli --port /dev/ttyACM0 --sensor EU123456 set-horizon"}),
      Page("check-password", "check the sensor password", "", kValuesJsonPointer, {},
           {"ZENTREL_SENSOR_PASSWORD=4711 zentrel-cli --port /dev/ttyACM0 --sensor E123456 check-password"}),
      ChangePasswordPage(),
  };
}

}  // namespace zentrel::cli
