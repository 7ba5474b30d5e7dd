// zentrel-sim: a simulated Kyrrel tracker with a Zentrel sensor in range, for training, for trying
// ZentrelTool without hardware, and for the end-to-end tests. "serial" puts the tracker on a
// pseudo-terminal the program opens like the tracker's USB port; "server" runs the configuration
// server on a local TCP port. Faults can be staged from the command line or typed while it runs.
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/file.h"
#include "foundation/number_text.h"
#include "simulator/sim_fleet.h"
#include "simulator/sim_io.h"
#include "simulator/sim_pty.h"
#include "simulator/sim_tcp.h"
#include "simulator/sim_text.h"
#include "simulator/sim_timing.h"
#include "simulator/sim_tracker.h"

namespace zentrel {
namespace {

const char kUsage[] = R"(Usage:
  zentrel-sim serial [--baud N] [--link PATH] [options]
      The tracker on a pseudo-terminal; prints the terminal's path. --baud paces the tracker's
      output at N baud (default: as fast as the terminal takes it); --link keeps PATH as a
      symbolic link to the current terminal (it changes when a link break is staged).
  zentrel-sim server [--listen 127.0.0.1:PORT] [options]
      The configuration server on a local TCP port (default 127.0.0.1:5455; port 0 picks one);
      prints the address.
  zentrel-sim server --fleet N [fleet options] [options]
      The configuration server of N trackers with IDs from --tracker-id on, each with its own
      sensor "E" + tracker ID and its own log; the other options apply to every one of them.

Fleet (server):
  --fleet N              serve N trackers
  --tracker-password R   the password rule: "{id}" in R becomes the tracker's ID, e.g. t{id}
  --fleet-offline P      P percent of the trackers are never reported online
  --fleet-refusing P     P percent carry a sensor that refuses changes and its log
  --fleet-wrong-password P  P percent have a password other than the rule's
  --fleet-jobs FILE      write a jobs file for zentrel-cli fleet (the rule's passwords; the
                         role of each tracker in a last column "sim_role")

Tracker:
  --model N              tracker model, 3 or 4 (default 4; others are unknown to the program)
  --board N              board revision (default 2250); with the model it decides the BLE
                         dialect: model 3 below 300, model 4 below 300 or 2200-2399 -> GATC,
                         otherwise the C dialect
  --software N           software version (default 85; model 4 needs 80, model 3 needs 38)
  --tracker-id N         tracker ID for the server login and "AT+STID" (default 100234)
  --tracker-password T   server login password (default 1234)
  --bt-not-configured    the tracker's Bluetooth function is not configured
  --text-notify          pass sensor data on as "$BF<" text lines instead of hex reports

Sensor:
  --sensor ID            sensor ID, "E"+digits fuel level, "EU"+digits tilt (default E123456)
  --sensor-type T        auto, fuel or tilt (default auto: from the ID)
  --sensor-password N    sensor password (default 0: not protected)
  --factory-password N   factory password for password changes (default 314159)
  --log-blocks N         hourly log blocks the sensor holds (default 48)
  --log MODE             valid, partly (breaks off in the middle) or refused (default valid)
  --log-events STORY     the fuel log tells a story through the tank: daily drives, stops, refuels,
                         drains, slosh and noise (see README, "Simulated tracker"); items, comma-
                         separated: refuel@D/HH:MM=L, drain@D/HH:MM=L (day D from 1, the log's first
                         UTC day), drive@D/HH:MM=MIN:LPH, 6500@D/HH:MM=MIN, 7000@D/HH:MM=MIN,
                         gap@D/HH:MM=MIN, slope@D/HH:MM=MIN:UNITS, hours=HH:MM-HH:MM (08:00-18:00),
                         rate=LPH (6), slosh=UNITS (10; spikes of 8 to 24 times
                         it now and then), autofill=BELOW:TO, drain@D/HH:MM=L:MIN (over MIN
                         minutes), dropout@D/HH:MM=MIN (logs 0), stale@D/HH:MM=MIN:LAG (every
                         other entry LAG minutes old), step=SECONDS (120), quantum=UNITS; the tank starts with
                         --tank-fill litres, or half full
  --log-truth FILE       write the story's refuels and drains as they happened (CSV) to FILE
  --seed N               seeds the sensor's noise, slosh and story (default: from its ID)

Tank (fuel sensor; any of these gives it a tank, a horizontal cylinder):
  --tank-volume L        litres (default 600)
  --tank-fill L          litres in it at the start (default 0)
  --blind-bottom S       share of the height below the probe's reach (default 0.01)
  --blind-top S          share of the height above it (default 0.01)
  --tank-noise U         reading noise, standard deviation in level units (default 1)
  --pour-schedule LIST   SECONDS:LITRES[,...]: pours (negative: drains) at those seconds

Timing (all in ms; everything is 0 unless given or --realistic):
  --realistic            a sensor at a 30 ms connection interval behind a tracker on a mobile
                         network: scan 2500, connect 800, relay 4000 B/s with 300 ms latency
  --answer-delay MS      tracker's reaction to a command
  --bt-switch MS         Bluetooth on/off until its state settles
  --scan-delay MS        until the sensor shows up in a scan
  --scan-duration MS     a scan ends by itself (default 30000)
  --connect-delay MS     BLE connect until the connection report
  --discovery-step MS    between service and characteristic reports
  --ble-interval MS      BLE connection interval (one 20-byte notification each)
  --packets N            notifications per connection interval (default 1)
  --sensor-delay MS      sensor's reaction to a command
  --relay-latency MS     tracker's mobile-data relay latency, each way (server)
  --relay-rate N         its throughput in bytes per second, 0 = unlimited (server)
  --online-delay MS      server: login until the tracker is reported online

Faults:
  --silent               the tracker answers nothing
  --no-sensor            the sensor is never found
  --ble-drop-after MS    the first BLE connection is lost after MS
  --sensor-silent        the sensor never answers
  --sensor-refuses       the sensor refuses every change of its settings
  --refuse PREFIX=CODE   answer command lines starting with PREFIX with "$ERR:CODE" (repeatable;
                         AT commands get the matching "+RESP:" status)
  --junk-every N         a junk line after every N-th line
  --cut-every N          every N-th line first arrives cut short by a "$"
  --drop-after-bytes N   the link breaks after N bytes of a "$FRD" block
  --never-online         the server never reports the tracker online
  --foreign-device       the device found under the ID has no sensor service
  --notify-fails         enabling the sensor's notifications fails
  --lose-reply-end       the last packet (with the CR) of every sensor reply is lost
  --damage-reply-end     the last packet of every sensor reply arrives damaged

Other:
  --estimate BLOCKS      print how long a download of BLOCKS hours takes on each leg, then exit
  --verbose              show every line from and to the program on standard error
  --help                 this text

While running, type a command and Enter: status, drop-ble, drop-link, sensor-away,
sensor-back, silent on|off, sensor-silent on|off, cut, junk N, offline (server), pour L, drain L,
quit.
)";

struct Args {
  std::string mode;
  int baud = 0;
  std::string link;
  std::string listen = "127.0.0.1:5455";
  SimOptions options;
  SimFleetOptions fleet;
  std::string fleetJobs;
  std::string logTruth;
  bool realistic = false;
  std::map<std::string, int64_t> timing;  // explicit values, applied over --realistic
  int64_t estimate = -1;
  bool verbose = false;
};

[[noreturn]] void Fail(const std::string& text) {
  std::fprintf(stderr, "zentrel-sim: %s\n(see zentrel-sim --help)\n", text.c_str());
  std::exit(2);
}

uint32_t Uint(const std::string& opt, const std::string& v) {
  auto n = SimParseUint(v);
  if (!n) Fail(opt + " needs a whole number, not \"" + v + "\"");
  return *n;
}

// The command line's words, one option at a time, with the value the option takes.
class OptionWords {
public:
  OptionWords(int argc, char** argv) : words_(argv + 1, argv + argc) {}
  // Moves to the next option; false after the last.
  bool Next() { return ++at_ < words_.size(); }
  const std::string& Option() const { return words_[at_]; }
  // The option's value: the word after it.
  std::string Value() {
    if (at_ + 1 >= words_.size()) Fail(Option() + " needs a value");
    return words_[++at_];
  }
  uint32_t Number() {
    const std::string option = Option();
    return Uint(option, Value());
  }

private:
  std::vector<std::string> words_;
  size_t at_ = static_cast<size_t>(-1);
};

// Each returns false when the option is not one of its own.
bool ParseProgramOption(OptionWords& w, Args& a) {
  const std::string& opt = w.Option();
  if (opt == "--help" || opt == "-h") {
    std::fputs(kUsage, stdout);
    std::exit(0);
  } else if (opt == "serial" || opt == "server") {
    if (!a.mode.empty()) Fail("choose one of serial and server");
    a.mode = opt;
  } else if (opt == "--baud") {
    a.baud = static_cast<int>(w.Number());
  } else if (opt == "--link") {
    a.link = w.Value();
  } else if (opt == "--listen") {
    a.listen = w.Value();
  } else if (opt == "--estimate") {
    a.estimate = w.Number();
  } else if (opt == "--verbose") {
    a.verbose = true;
  } else {
    return false;
  }
  return true;
}

bool ParseTrackerOption(OptionWords& w, SimTrackerOptions& t) {
  const std::string& opt = w.Option();
  if (opt == "--model") {
    t.model = w.Number();
  } else if (opt == "--board") {
    t.boardRevision = w.Number();
  } else if (opt == "--software") {
    t.software = w.Number();
  } else if (opt == "--tracker-id") {
    t.trackerId = w.Number();
  } else if (opt == "--tracker-password") {
    t.password = w.Value();
  } else if (opt == "--bt-not-configured") {
    t.btConfigured = false;
  } else if (opt == "--text-notify") {
    t.textNotifications = true;
  } else {
    return false;
  }
  return true;
}

bool ParseSensorOption(OptionWords& w, Args& a) {
  const std::string& opt = w.Option();
  SimSensorOptions& s = a.options.sensor;
  if (opt == "--sensor") {
    s.id = w.Value();
  } else if (opt == "--sensor-type") {
    std::string t = w.Value();
    s.kind = t == "fuel"   ? SimSensorKind::Fuel
             : t == "tilt" ? SimSensorKind::Tilt
             : t == "auto" ? SimSensorKind::Auto
                           : (Fail("--sensor-type is auto, fuel or tilt"), SimSensorKind::Auto);
  } else if (opt == "--sensor-password") {
    s.password = w.Number();
  } else if (opt == "--factory-password") {
    s.factoryPassword = w.Number();
  } else if (opt == "--log-blocks") {
    s.logBlocks = w.Number();
  } else if (opt == "--log") {
    std::string m = w.Value();
    s.logMode = m == "valid"     ? SimLogMode::Valid
                : m == "partly"  ? SimLogMode::PartlyValid
                : m == "refused" ? SimLogMode::Refused
                                 : (Fail("--log is valid, partly or refused"), SimLogMode::Valid);
  } else if (opt == "--log-events") {
    std::string error;
    LogStoryPlan story;
    if (!ParseLogStory(w.Value(), story, error)) Fail(error);
    s.story = story;
  } else if (opt == "--log-truth") {
    a.logTruth = w.Value();
  } else if (opt == "--seed") {
    s.seed = w.Number();
  } else if (IsTankOption(opt)) {
    std::string error;
    if (!ApplyTankOption(opt, w.Value(), s.tank, error)) Fail(error);
  } else {
    return false;
  }
  return true;
}

bool ParseTimingOption(OptionWords& w, Args& a) {
  static const std::map<std::string, std::string> kTiming = {
      {"--answer-delay", "answer"},   {"--bt-switch", "bt"},          {"--scan-delay", "scan"},
      {"--scan-duration", "scanlen"}, {"--connect-delay", "connect"}, {"--discovery-step", "discovery"},
      {"--ble-interval", "interval"}, {"--packets", "packets"},       {"--sensor-delay", "sensor"},
      {"--relay-latency", "latency"}, {"--relay-rate", "rate"},       {"--online-delay", "online"}};
  const std::string& opt = w.Option();
  if (opt == "--realistic") {
    a.realistic = true;
  } else if (kTiming.count(opt)) {
    a.timing[kTiming.at(opt)] = w.Number();
  } else {
    return false;
  }
  return true;
}

bool ParseFaultOption(OptionWords& w, SimFaults& f) {
  const std::string& opt = w.Option();
  if (opt == "--silent") {
    f.trackerSilent = true;
  } else if (opt == "--no-sensor") {
    f.sensorAbsent = true;
  } else if (opt == "--ble-drop-after") {
    f.bleDropAfterMs = w.Number();
  } else if (opt == "--sensor-silent") {
    f.sensorSilent = true;
  } else if (opt == "--sensor-refuses") {
    f.sensorRefusesWrites = true;
  } else if (opt == "--refuse") {
    std::string v = w.Value();
    size_t eq = v.rfind('=');
    if (eq == std::string::npos || eq == 0) Fail("--refuse takes PREFIX=CODE");
    f.refuse[v.substr(0, eq)] = static_cast<int>(Uint(opt, v.substr(eq + 1)));
  } else if (opt == "--junk-every") {
    f.junkEvery = static_cast<int>(w.Number());
  } else if (opt == "--cut-every") {
    f.cutEvery = static_cast<int>(w.Number());
  } else if (opt == "--drop-after-bytes") {
    f.dropLinkAfterRawBytes = w.Number();
  } else if (opt == "--never-online") {
    f.serverNeverConnects = true;
  } else if (opt == "--foreign-device") {
    f.foreignDevice = true;
  } else if (opt == "--notify-fails") {
    f.notifyFails = true;
  } else if (opt == "--lose-reply-end") {
    f.repliesLoseTheirEnd = true;
  } else if (opt == "--damage-reply-end") {
    f.lastNotifyMalformed = true;
  } else {
    return false;
  }
  return true;
}

bool ParseFleetOption(OptionWords& w, Args& a) {
  const std::string& opt = w.Option();
  if (opt == "--fleet") {
    a.fleet.count = w.Number();
  } else if (opt == "--fleet-offline") {
    a.fleet.offlinePercent = w.Number();
  } else if (opt == "--fleet-refusing") {
    a.fleet.refusingPercent = w.Number();
  } else if (opt == "--fleet-wrong-password") {
    a.fleet.wrongPasswordPercent = w.Number();
  } else if (opt == "--fleet-jobs") {
    a.fleetJobs = w.Value();
  } else {
    return false;
  }
  return true;
}

// --realistic first, the timings given one by one over it.
void ApplyTiming(Args& a) {
  if (a.realistic) a.options.timing = SimTiming::Realistic();
  auto& t = a.options.timing;
  const std::map<std::string, int64_t*> slots = {
      {"answer", &t.answerLatencyMs}, {"bt", &t.btSwitchMs},         {"scan", &t.scanDelayMs},
      {"scanlen", &t.scanDurationMs}, {"connect", &t.connectDelayMs}, {"discovery", &t.discoveryStepMs},
      {"interval", &t.bleIntervalMs}, {"sensor", &t.sensorProcessMs}, {"latency", &t.relayLatencyMs},
      {"online", &t.onlineDelayMs}};
  for (const auto& [key, v] : a.timing) {
    if (key == "packets") {
      t.packetsPerInterval = static_cast<int>(v);
    } else if (key == "rate") {
      t.relayBytesPerSec = static_cast<int>(v);
    } else {
      *slots.at(key) = v;
    }
  }
}

Args Parse(int argc, char** argv) {
  Args a;
  OptionWords words(argc, argv);
  while (words.Next()) {
    if (!ParseProgramOption(words, a) && !ParseTrackerOption(words, a.options.tracker) &&
        !ParseSensorOption(words, a) && !ParseTimingOption(words, a) &&
        !ParseFaultOption(words, a.options.faults) && !ParseFleetOption(words, a))
      Fail("unknown option " + words.Option());
  }
  ApplyTiming(a);
  if (a.mode.empty() && a.estimate < 0) Fail("say serial or server");
  if (a.fleet.count > 0 && a.mode != "server") Fail("--fleet is for the server");
  if (!a.logTruth.empty() && !a.options.sensor.story) Fail("--log-truth needs --log-events");
  a.fleet.baseId = a.options.tracker.trackerId;
  a.fleet.passwordRule = a.options.tracker.password;
  return a;
}

std::string Printable(std::string_view bytes) {
  std::string s;
  for (unsigned char c : bytes) {
    if (c == '\r') {
      s += "\\r";
    } else if (c == '\n') {
      s += "\\n\n";
    } else if (c < 32 || c == 127) {
      char b[8];
      std::snprintf(b, sizeof b, "\\x%02X", c);
      s += b;
    } else {
      s += static_cast<char>(c);
    }
  }
  return s;
}

void PrintEstimate(SimOptions o, uint32_t blocks, int baud) {
  // The figures are for a sensor that holds at least that much log.
  o.sensor.logBlocks = std::max(o.sensor.logBlocks, blocks);
  const SimPath paths[] = {SimPath::Usb, SimPath::Serial, SimPath::Server};
  const char* names[] = {"USB", "serial", "server"};
  for (int k = 0; k < 3; ++k) {
    SimLogLegs l = SimEstimateLogTransfer(o, blocks, paths[k], baud > 0 ? baud : 115200);
    std::printf("%u blocks over %-6s: %zu bytes in %zu notifications; sensor->tracker %s s, "
                "tracker->program %s s\n",
                blocks, names[k], l.bytes, l.notifications, FixedText(l.sensorToTrackerMs / 1000.0, 1).c_str(),
                FixedText(l.trackerToProgramMs / 1000.0, 1).c_str());
  }
}

// Ctrl-C and termination end the run cleanly (the terminal link is removed on the way out): they
// arrive on the returned descriptor (-1 when it could not be made).
int BlockEndSignals() {
  sigset_t mask;
  sigemptyset(&mask);
  sigaddset(&mask, SIGINT);
  sigaddset(&mask, SIGTERM);
  sigprocmask(SIG_BLOCK, &mask, nullptr);
  signal(SIGPIPE, SIG_IGN);
  return signalfd(-1, &mask, SFD_NONBLOCK | SFD_CLOEXEC);
}

void PrintTraffic(CSimTracker& tracker) {
  tracker.SetTrafficTap([](bool received, std::string_view text) {
    std::fprintf(stderr, "%s %s%s", received ? ">>" : "<<", Printable(text).c_str(), received ? "\n" : "");
    if (!received && (text.empty() || text.back() != '\n')) std::fputc('\n', stderr);
  });
}

// The story's refuels and drains as they happened, when asked for; false when not written.
bool WriteLogTruth(const Args& a, CSimTracker& tracker) {
  const CSimLogStory* story = tracker.Sensor().Story();
  if (!story || a.logTruth.empty()) return true;
  if (WriteFileAtomically(a.logTruth, StoryTruthCsv(story->Truth()), 0644)) return true;
  std::fprintf(stderr, "zentrel-sim: cannot write %s\n", a.logTruth.c_str());
  return false;
}

void PrintTracker(const SimOptions& o, CSimTracker& tracker) {
  const char* dialect = tracker.Dialect() == SimDialect::Gatc ? "GATC" : "C";
  std::printf("Tracker Kyrrel-%u board %u software %u (%s dialect), ID %u; sensor %s (%s), address %s\n",
              o.tracker.model, o.tracker.boardRevision, o.tracker.software, dialect, o.tracker.trackerId,
              o.sensor.id.c_str(), tracker.Sensor().Kind() == SimSensorKind::Tilt ? "tilt" : "fuel",
              tracker.Sensor().Address().c_str());
}

// The transports the tracker is reached through, kept for the run.
struct Transports {
  std::unique_ptr<CSimPtyTransport> pty;
  std::unique_ptr<CSimFleet> fleet;
  std::unique_ptr<CSimTcpServer> server;
};

bool OpenSerial(const Args& a, CSimTracker& tracker, TSimIo& io, Transports& t) {
  t.pty = std::make_unique<CSimPtyTransport>(tracker, io, a.baud, a.link);
  if (!t.pty->Open()) {
    std::fprintf(stderr, "zentrel-sim: cannot create a pseudo-terminal: %s\n", std::strerror(errno));
    return false;
  }
  t.pty->OnReopen([](const std::string& path) {
    std::printf("Link restored on %s\n", path.c_str());
    std::fflush(stdout);
  });
  std::printf("Serial port: %s%s%s\n", t.pty->SlavePath().c_str(), a.link.empty() ? "" : " linked as ",
              a.link.c_str());
  return true;
}

bool OpenServer(const Args& a, CSimTracker& tracker, TMessageLoop& loop, TSimIo& io, Transports& t) {
  const size_t colon = a.listen.rfind(':');
  if (colon == std::string::npos) Fail("--listen takes HOST:PORT");
  auto port = SimParseUint(a.listen.substr(colon + 1));
  if (!port || *port > 65535) Fail("--listen takes HOST:PORT");
  if (a.fleet.count > 0) {
    t.fleet = std::make_unique<CSimFleet>(a.fleet, a.options, loop);
    t.server = std::make_unique<CSimTcpServer>(t.fleet->Lookup(), io);
    if (!a.fleetJobs.empty() && !WriteFileAtomically(a.fleetJobs, t.fleet->JobsCsv(), 0600)) {
      std::fprintf(stderr, "zentrel-sim: cannot write %s\n", a.fleetJobs.c_str());
      return false;
    }
  } else {
    t.server = std::make_unique<CSimTcpServer>(tracker, io);
  }
  if (!t.server->Listen(a.listen.substr(0, colon), static_cast<uint16_t>(*port))) {
    std::fprintf(stderr, "zentrel-sim: cannot listen on %s: %s\n", a.listen.c_str(), std::strerror(errno));
    return false;
  }
  if (t.fleet) {
    std::printf("Configuration server: %s (fleet of %u trackers, IDs %u to %u)\n",
                t.server->Address().c_str(), a.fleet.count, a.fleet.baseId,
                a.fleet.baseId + a.fleet.count - 1);
  } else {
    std::printf("Configuration server: %s (tracker ID %u)\n", t.server->Address().c_str(),
                a.options.tracker.trackerId);
  }
  return true;
}

// The commands typed at the console while the simulator runs.
class Console {
public:
  Console(CSimTracker& tracker, Transports& transports, bool& quit)
      : tracker_(tracker), transports_(transports), quit_(quit) {}

  // Reads standard input when it is a terminal or the tests' pipe.
  void Watch(TSimIo& io) {
    if (!isatty(STDIN_FILENO) && !std::getenv("ZENTREL_SIM_STDIN")) return;
    io.Watch(STDIN_FILENO, POLLIN, [this, &io](short) { ReadTyped(io); });
  }

private:
  void ReadTyped(TSimIo& io) {
    char buf[256];
    ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
    if (n <= 0) {
      io.Unwatch(STDIN_FILENO);
      return;
    }
    for (ssize_t i = 0; i < n; ++i) {
      if (buf[i] == '\n') {
        Command(typed_);
        typed_.clear();
      } else {
        typed_ += buf[i];
      }
    }
  }
  void Command(const std::string& line) {
    auto sp = line.find(' ');
    std::string cmd = line.substr(0, sp), arg = sp == std::string::npos ? "" : line.substr(sp + 1);
    if (!LinkCommand(cmd, arg) && !TankCommand(cmd, arg) && !cmd.empty()) {
      std::printf(
          "commands: status, drop-ble, drop-link, sensor-away, sensor-back, silent on|off, "
          "sensor-silent on|off, cut, junk N, offline, pour L, drain L, quit\n");
    }
    std::fflush(stdout);
  }
  bool LinkCommand(const std::string& cmd, const std::string& arg) {
    if (cmd == "quit" || cmd == "exit") {
      quit_ = true;
    } else if (cmd == "status") {
      PrintStatus();
    } else if (cmd == "drop-ble") {
      tracker_.DropBleLink();
    } else if (cmd == "drop-link") {
      if (transports_.server) {
        transports_.server->DropClients();
      } else {
        tracker_.DropLink();
      }
    } else if (cmd == "offline" && transports_.server) {
      transports_.server->TrackerOffline();
    } else if (cmd == "sensor-away") {
      tracker_.SetSensorPresent(false);
    } else if (cmd == "sensor-back") {
      tracker_.SetSensorPresent(true);
    } else if (cmd == "silent") {
      tracker_.SetSilent(arg != "off");
    } else if (cmd == "sensor-silent") {
      tracker_.SetSensorSilent(arg != "off");
    } else if (cmd == "cut") {
      tracker_.CutNextLine();
    } else if (cmd == "junk") {
      tracker_.SetJunkEvery(static_cast<int>(SimParseUint(arg).value_or(0)));
    } else {
      return false;
    }
    return true;
  }
  bool TankCommand(const std::string& cmd, const std::string& arg) {
    if ((cmd != "pour" && cmd != "drain") || std::strtod(arg.c_str(), nullptr) <= 0) return false;
    const double litres = std::strtod(arg.c_str(), nullptr);
    const double moved = tracker_.Sensor().Pour(cmd == "pour" ? litres : -litres);
    if (const CSimTank* tank = tracker_.Sensor().Tank()) {
      std::printf("%s %.1f l, %.1f l of %.0f l in the tank\n", moved >= 0 ? "poured" : "drained",
                  moved >= 0 ? moved : -moved, tank->Litres(), tank->Volume());
    } else {
      std::printf("the sensor has no tank (a tilt sensor)\n");
    }
    return true;
  }
  void PrintStatus() {
    CSimTracker& t = tracker_;
    std::printf(
        "link %s, Bluetooth %s (state %d), scanning %s, BLE %s, notifications %s, routing %d, "
        "stored %zu records / %zu bytes, %llu lines received\n",
        t.Attached() ? "up" : "down", t.BluetoothOn() ? "on" : "off", t.BluetoothState(),
        t.Scanning() ? "yes" : "no", t.BleConnected() ? "connected" : "not connected",
        t.NotificationsEnabled() ? "on" : "off", t.Routing(), t.StoredRecords(), t.StoredBytes(),
        static_cast<unsigned long long>(t.LinesReceived()));
  }

  CSimTracker& tracker_;
  Transports& transports_;
  bool& quit_;
  std::string typed_;
};

int Main(int argc, char** argv) {
  Args a = Parse(argc, argv);
  const SimOptions& o = a.options;
  if (a.estimate >= 0) {
    PrintEstimate(o, static_cast<uint32_t>(a.estimate), a.baud);
    return 0;
  }
  const int sigFd = BlockEndSignals();
  TMessageLoop& loop = TMessageLoop::Current();
  TSimIo io(loop);
  CSimTracker tracker(o, loop);
  Transports transports;
  if (a.verbose) PrintTraffic(tracker);
  if (!WriteLogTruth(a, tracker)) return 1;
  PrintTracker(o, tracker);
  const bool open = a.mode == "serial" ? OpenSerial(a, tracker, io, transports)
                                       : OpenServer(a, tracker, loop, io, transports);
  if (!open) return 1;
  if (o.timing.realistic || o.timing.bleIntervalMs > 0 || o.timing.relayBytesPerSec > 0) {
    PrintEstimate(o, o.sensor.logBlocks, a.baud);
    if (o.sensor.logBlocks != 720) PrintEstimate(o, 720, a.baud);
  }
  std::fflush(stdout);

  bool quit = false;
  if (sigFd >= 0) {
    io.Watch(sigFd, POLLIN, [&](short) {
      signalfd_siginfo si;
      while (read(sigFd, &si, sizeof si) == sizeof si) quit = true;
    });
  }
  Console console(tracker, transports, quit);
  console.Watch(io);
  while (!quit) io.RunOnce(500);
  return 0;
}

}  // namespace
}  // namespace zentrel

int main(int argc, char** argv) { return zentrel::Main(argc, argv); }
