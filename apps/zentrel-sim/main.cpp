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

Args Parse(int argc, char** argv) {
  Args a;
  std::vector<std::string> av(argv + 1, argv + argc);
  auto& o = a.options;
  for (size_t i = 0; i < av.size(); ++i) {
    const std::string& opt = av[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= av.size()) Fail(opt + " needs a value");
      return av[++i];
    };
    auto num = [&]() { return Uint(opt, value()); };
    static const std::map<std::string, std::string> kTiming = {
        {"--answer-delay", "answer"},   {"--bt-switch", "bt"},          {"--scan-delay", "scan"},
        {"--scan-duration", "scanlen"}, {"--connect-delay", "connect"}, {"--discovery-step", "discovery"},
        {"--ble-interval", "interval"}, {"--packets", "packets"},       {"--sensor-delay", "sensor"},
        {"--relay-latency", "latency"}, {"--relay-rate", "rate"},       {"--online-delay", "online"}};
    if (opt == "--help" || opt == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    } else if (opt == "serial" || opt == "server") {
      if (!a.mode.empty()) Fail("choose one of serial and server");
      a.mode = opt;
    } else if (opt == "--baud") {
      a.baud = static_cast<int>(num());
    } else if (opt == "--link") {
      a.link = value();
    } else if (opt == "--listen") {
      a.listen = value();
    } else if (opt == "--model") {
      o.tracker.model = num();
    } else if (opt == "--board") {
      o.tracker.boardRevision = num();
    } else if (opt == "--software") {
      o.tracker.software = num();
    } else if (opt == "--tracker-id") {
      o.tracker.trackerId = num();
    } else if (opt == "--tracker-password") {
      o.tracker.password = value();
    } else if (opt == "--bt-not-configured") {
      o.tracker.btConfigured = false;
    } else if (opt == "--text-notify") {
      o.tracker.textNotifications = true;
    } else if (opt == "--sensor") {
      o.sensor.id = value();
    } else if (opt == "--sensor-type") {
      std::string t = value();
      o.sensor.kind = t == "fuel" ? SimSensorKind::Fuel : t == "tilt" ? SimSensorKind::Tilt
                      : t == "auto" ? SimSensorKind::Auto
                                    : (Fail("--sensor-type is auto, fuel or tilt"), SimSensorKind::Auto);
    } else if (opt == "--sensor-password") {
      o.sensor.password = num();
    } else if (opt == "--factory-password") {
      o.sensor.factoryPassword = num();
    } else if (opt == "--log-blocks") {
      o.sensor.logBlocks = num();
    } else if (opt == "--log") {
      std::string m = value();
      o.sensor.logMode = m == "valid" ? SimLogMode::Valid : m == "partly" ? SimLogMode::PartlyValid
                         : m == "refused" ? SimLogMode::Refused
                                          : (Fail("--log is valid, partly or refused"), SimLogMode::Valid);
    } else if (opt == "--log-events") {
      std::string error;
      LogStoryPlan story;
      if (!ParseLogStory(value(), story, error)) Fail(error);
      o.sensor.story = story;
    } else if (opt == "--log-truth") {
      a.logTruth = value();
    } else if (opt == "--seed") {
      o.sensor.seed = num();
    } else if (IsTankOption(opt)) {
      std::string error;
      if (!ApplyTankOption(opt, value(), o.sensor.tank, error)) Fail(error);
    } else if (opt == "--realistic") {
      a.realistic = true;
    } else if (kTiming.count(opt)) {
      a.timing[kTiming.at(opt)] = num();
    } else if (opt == "--silent") {
      o.faults.trackerSilent = true;
    } else if (opt == "--no-sensor") {
      o.faults.sensorAbsent = true;
    } else if (opt == "--ble-drop-after") {
      o.faults.bleDropAfterMs = num();
    } else if (opt == "--sensor-silent") {
      o.faults.sensorSilent = true;
    } else if (opt == "--sensor-refuses") {
      o.faults.sensorRefusesWrites = true;
    } else if (opt == "--refuse") {
      std::string v = value();
      size_t eq = v.rfind('=');
      if (eq == std::string::npos || eq == 0) Fail("--refuse takes PREFIX=CODE");
      o.faults.refuse[v.substr(0, eq)] = static_cast<int>(Uint(opt, v.substr(eq + 1)));
    } else if (opt == "--junk-every") {
      o.faults.junkEvery = static_cast<int>(num());
    } else if (opt == "--cut-every") {
      o.faults.cutEvery = static_cast<int>(num());
    } else if (opt == "--drop-after-bytes") {
      o.faults.dropLinkAfterRawBytes = num();
    } else if (opt == "--never-online") {
      o.faults.serverNeverConnects = true;
    } else if (opt == "--foreign-device") {
      o.faults.foreignDevice = true;
    } else if (opt == "--notify-fails") {
      o.faults.notifyFails = true;
    } else if (opt == "--lose-reply-end") {
      o.faults.repliesLoseTheirEnd = true;
    } else if (opt == "--damage-reply-end") {
      o.faults.lastNotifyMalformed = true;
    } else if (opt == "--fleet") {
      a.fleet.count = num();
    } else if (opt == "--fleet-offline") {
      a.fleet.offlinePercent = num();
    } else if (opt == "--fleet-refusing") {
      a.fleet.refusingPercent = num();
    } else if (opt == "--fleet-wrong-password") {
      a.fleet.wrongPasswordPercent = num();
    } else if (opt == "--fleet-jobs") {
      a.fleetJobs = value();
    } else if (opt == "--estimate") {
      a.estimate = num();
    } else if (opt == "--verbose") {
      a.verbose = true;
    } else {
      Fail("unknown option " + opt);
    }
  }
  if (a.realistic) o.timing = SimTiming::Realistic();
  auto& t = o.timing;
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
  if (a.mode.empty() && a.estimate < 0) Fail("say serial or server");
  if (a.fleet.count > 0 && a.mode != "server") Fail("--fleet is for the server");
  if (!a.logTruth.empty() && !o.sensor.story) Fail("--log-truth needs --log-events");
  a.fleet.baseId = o.tracker.trackerId;
  a.fleet.passwordRule = o.tracker.password;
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

int Main(int argc, char** argv) {
  Args a = Parse(argc, argv);
  SimOptions& o = a.options;
  if (a.estimate >= 0) {
    PrintEstimate(o, static_cast<uint32_t>(a.estimate), a.baud);
    return 0;
  }

  // Ctrl-C and termination end the run cleanly (the terminal link is removed on the way out).
  sigset_t mask;
  sigemptyset(&mask);
  sigaddset(&mask, SIGINT);
  sigaddset(&mask, SIGTERM);
  sigprocmask(SIG_BLOCK, &mask, nullptr);
  int sigFd = signalfd(-1, &mask, SFD_NONBLOCK | SFD_CLOEXEC);
  signal(SIGPIPE, SIG_IGN);

  TMessageLoop& loop = TMessageLoop::Current();
  TSimIo io(loop);
  CSimTracker tracker(o, loop);
  std::unique_ptr<CSimPtyTransport> pty;
  std::unique_ptr<CSimFleet> fleet;
  std::unique_ptr<CSimTcpServer> server;

  if (a.verbose) {
    tracker.SetTrafficTap([](bool received, std::string_view text) {
      std::fprintf(stderr, "%s %s%s", received ? ">>" : "<<", Printable(text).c_str(), received ? "\n" : "");
      if (!received && (text.empty() || text.back() != '\n')) std::fputc('\n', stderr);
    });
  }

  if (const CSimLogStory* story = tracker.Sensor().Story(); story && !a.logTruth.empty()) {
    if (!WriteFileAtomically(a.logTruth, StoryTruthCsv(story->Truth()), 0644)) {
      std::fprintf(stderr, "zentrel-sim: cannot write %s\n", a.logTruth.c_str());
      return 1;
    }
  }

  const char* dialect = tracker.Dialect() == SimDialect::Gatc ? "GATC" : "C";
  std::printf("Tracker Kyrrel-%u board %u software %u (%s dialect), ID %u; sensor %s (%s), address %s\n",
              o.tracker.model, o.tracker.boardRevision, o.tracker.software, dialect, o.tracker.trackerId,
              o.sensor.id.c_str(), tracker.Sensor().Kind() == SimSensorKind::Tilt ? "tilt" : "fuel",
              tracker.Sensor().Address().c_str());
  if (a.mode == "serial") {
    pty = std::make_unique<CSimPtyTransport>(tracker, io, a.baud, a.link);
    if (!pty->Open()) {
      std::fprintf(stderr, "zentrel-sim: cannot create a pseudo-terminal: %s\n", std::strerror(errno));
      return 1;
    }
    pty->OnReopen([&](const std::string& path) {
      std::printf("Link restored on %s\n", path.c_str());
      std::fflush(stdout);
    });
    std::printf("Serial port: %s%s%s\n", pty->SlavePath().c_str(), a.link.empty() ? "" : " linked as ",
                a.link.c_str());
  } else {
    size_t colon = a.listen.rfind(':');
    if (colon == std::string::npos) Fail("--listen takes HOST:PORT");
    auto port = SimParseUint(a.listen.substr(colon + 1));
    if (!port || *port > 65535) Fail("--listen takes HOST:PORT");
    if (a.fleet.count > 0) {
      fleet = std::make_unique<CSimFleet>(a.fleet, o, loop);
      server = std::make_unique<CSimTcpServer>(fleet->Lookup(), io);
      if (!a.fleetJobs.empty() && !WriteFileAtomically(a.fleetJobs, fleet->JobsCsv(), 0600)) {
        std::fprintf(stderr, "zentrel-sim: cannot write %s\n", a.fleetJobs.c_str());
        return 1;
      }
    } else {
      server = std::make_unique<CSimTcpServer>(tracker, io);
    }
    if (!server->Listen(a.listen.substr(0, colon), static_cast<uint16_t>(*port))) {
      std::fprintf(stderr, "zentrel-sim: cannot listen on %s: %s\n", a.listen.c_str(), std::strerror(errno));
      return 1;
    }
    if (fleet) {
      std::printf("Configuration server: %s (fleet of %u trackers, IDs %u to %u)\n", server->Address().c_str(),
                  a.fleet.count, a.fleet.baseId, a.fleet.baseId + a.fleet.count - 1);
    } else {
      std::printf("Configuration server: %s (tracker ID %u)\n", server->Address().c_str(), o.tracker.trackerId);
    }
  }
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
  std::string typed;
  auto command = [&](const std::string& line) {
    auto sp = line.find(' ');
    std::string cmd = line.substr(0, sp), arg = sp == std::string::npos ? "" : line.substr(sp + 1);
    if (cmd == "quit" || cmd == "exit") {
      quit = true;
    } else if (cmd == "status") {
      std::printf("link %s, Bluetooth %s (state %d), scanning %s, BLE %s, notifications %s, routing %d, "
                  "stored %zu records / %zu bytes, %llu lines received\n",
                  tracker.Attached() ? "up" : "down", tracker.BluetoothOn() ? "on" : "off", tracker.BluetoothState(),
                  tracker.Scanning() ? "yes" : "no", tracker.BleConnected() ? "connected" : "not connected",
                  tracker.NotificationsEnabled() ? "on" : "off", tracker.Routing(), tracker.StoredRecords(),
                  tracker.StoredBytes(), static_cast<unsigned long long>(tracker.LinesReceived()));
    } else if (cmd == "drop-ble") {
      tracker.DropBleLink();
    } else if (cmd == "drop-link") {
      if (server) {
        server->DropClients();
      } else {
        tracker.DropLink();
      }
    } else if (cmd == "offline" && server) {
      server->TrackerOffline();
    } else if (cmd == "sensor-away") {
      tracker.SetSensorPresent(false);
    } else if (cmd == "sensor-back") {
      tracker.SetSensorPresent(true);
    } else if (cmd == "silent") {
      tracker.SetSilent(arg != "off");
    } else if (cmd == "sensor-silent") {
      tracker.SetSensorSilent(arg != "off");
    } else if (cmd == "cut") {
      tracker.CutNextLine();
    } else if (cmd == "junk") {
      tracker.SetJunkEvery(static_cast<int>(SimParseUint(arg).value_or(0)));
    } else if ((cmd == "pour" || cmd == "drain") && std::strtod(arg.c_str(), nullptr) > 0) {
      const double litres = std::strtod(arg.c_str(), nullptr);
      const double moved = tracker.Sensor().Pour(cmd == "pour" ? litres : -litres);
      if (const CSimTank* tank = tracker.Sensor().Tank()) {
        std::printf("%s %.1f l, %.1f l of %.0f l in the tank\n", moved >= 0 ? "poured" : "drained",
                    moved >= 0 ? moved : -moved, tank->Litres(), tank->Volume());
      } else {
        std::printf("the sensor has no tank (a tilt sensor)\n");
      }
    } else if (!cmd.empty()) {
      std::printf("commands: status, drop-ble, drop-link, sensor-away, sensor-back, silent on|off, "
                  "sensor-silent on|off, cut, junk N, offline, pour L, drain L, quit\n");
    }
    std::fflush(stdout);
  };
  if (isatty(STDIN_FILENO) || std::getenv("ZENTREL_SIM_STDIN")) {
    io.Watch(STDIN_FILENO, POLLIN, [&](short) {
      char buf[256];
      ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
      if (n <= 0) {
        io.Unwatch(STDIN_FILENO);
        return;
      }
      for (ssize_t i = 0; i < n; ++i) {
        if (buf[i] == '\n') {
          command(typed);
          typed.clear();
        } else {
          typed += buf[i];
        }
      }
    });
  }
  while (!quit) io.RunOnce(500);
  return 0;
}

}  // namespace
}  // namespace zentrel

int main(int argc, char** argv) { return zentrel::Main(argc, argv); }
