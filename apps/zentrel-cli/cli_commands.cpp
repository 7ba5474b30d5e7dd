/*
 * Carries out zentrel-cli's commands. RunCommand hands the commands that need no sensor to their
 * own modules. For the rest it prepares a CliSession, connects, passes the session to RunOnSession
 * and disconnects. Each sensor command runs one or more operations through session.RunOperation,
 * then prints from the sensor's SensorData, either as aligned text or as one JSON object a call.
 * LinkEnded turns link failures into stderr messages and ReportRefusal turns a refusal into
 * kExitRefused, so stdout carries only results. Sensor text is converted from CP1251 to UTF-8
 * before printing.
 */
#include "apps/zentrel-cli/cli_commands.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "apps/zentrel-cli/cli_fuel_report.h"
#include "apps/zentrel-cli/cli_history.h"
#include "apps/zentrel-cli/cli_session.h"
#include "apps/zentrel-cli/cli_tank.h"
#include "apps/zentrel-cli/cli_fleet.h"
#include "connections/link_failure_texts.h"
#include "connections/port_discovery.h"
#include "foundation/json_value.h"
#include "foundation/text_codec.h"
#include "sensor_control/settings.h"
#include "sensor_data/log_csv.h"
#include "sensor_data/log_export.h"
#include "tank/number_text.h"

namespace zentrel::cli {
namespace {

// Flushing after every write makes each poll line appear as soon as it is printed, not when the
// buffer fills.
void PrintOut(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

// --- output of values ---

void TrackerJson(json::Writer& json, const SensorData& d) {
  json.Key("tracker").BeginObject();
  // The model is bits 16 to 23 of boardCode and the board is its low 16 bits, so 0x012A0003 gives
  // model 42 and board 3.
  json.Field("model", static_cast<int64_t>((d.boardCode >> 16) & 0xFF));
  json.Field("board", static_cast<int64_t>(d.boardCode & 0xFFFF));
  json.Field("software", static_cast<int64_t>(d.softwareVersion));
  json.Field("kind", static_cast<int64_t>(d.trackerKind));
  // Any dialect other than the two known ones is written as "none".
  json.Field("dialect", d.dialect == kDialectGatc ? "GATC" : d.dialect == kDialectC ? "C" : "none");
  json.Field("station", static_cast<int64_t>(d.stationId));
  json.EndObject();
}

void AnswerJson(json::Writer& json, CSensor& sensor) {
  const SensorData& d = sensor.Data();
  // AnswerCodeRow may give null for an unknown code. The key is then written with a JSON null
  // rather than left out, so "code" is always present.
  const AnswerCodeDef* code = AnswerCodeRow(d.answerCode);
  json.Key("answer").BeginObject();
  if (code) json.Field("code", std::string(code->code));
  else json.Key("code").Null();
  // Any positive refusalFlag counts as refused; the raw flag follows for scripts that need its
  // value.
  json.Field("refused", d.refusalFlag > 0);
  json.Field("refusal_flag", static_cast<int64_t>(d.refusalFlag));
  json.Field("text", Cp1251ToUtf8(sensor.AnswerText()));
  json.EndObject();
}

// Which values a listing shows: an index range, and whether values the sensor did not send are
// listed too (the table shows all its points, as the window does).
struct Selection {
  // first and last are both inclusive, and the defaults take in every index.
  uint32_t first = 0;
  uint32_t last = UINT32_MAX;
  bool withMissing = false;
};

// The value as the window shows it: the text the sensor sent, or the words of a work-mode field
// ("с тарировкой"); "нд" when the sensor sent none; never a password.
std::string ShownText(const CZentrelValue* v) {
  if (!v || !v->valid) return "нд";
  // The validity check comes first, so a password the sensor did not send still shows "нд", not
  // stars.
  if (v->type == kTypePassword) return "****";
  return Cp1251ToUtf8(v->text);
}

// The number itself for integers and reals, so that a script need not parse the text.
void NumberJson(json::Writer& json, const CZentrelValue* v) {
  json.Key("value");
  // Strings and other non-numeric types give null here; their text is still in "text".
  if (!v || !v->valid) json.Null();
  else if (v->type == kTypeInt) json.Value(static_cast<int64_t>(v->intValue));
  else if (v->type == kTypeReal) json.Value(v->realValue);
  else json.Null();
}

void ValueJson(json::Writer& json, uint32_t index, const CZentrelValue* v) {
  json.BeginObject();
  json.Field("index", static_cast<int64_t>(index));
  // A null entry is listed only when the selection includes missing values, and then with an empty
  // name, type 0 and "нд".
  json.Field("name", v ? Cp1251ToUtf8(v->name) : std::string());
  json.Field("type", static_cast<int64_t>(v ? v->type : 0));
  json.Field("text", ShownText(v));
  NumberJson(json, v);
  json.Field("description", v ? Cp1251ToUtf8(v->description) : std::string());
  json.EndObject();
}

// The selected values as text lines or JSON.
std::string ValuesText(CSensor& sensor, bool json, const Selection& selection = {}) {
  const SensorData& d = sensor.Data();
  auto selected = [&](uint32_t i, const CZentrelValue* v) {
    // A value counts as missing when its pointer is null or it is not valid.
    return i >= selection.first && i <= selection.last && (selection.withMissing || (v && v->valid));
  };
  if (json) {
    json::Writer w;
    w.BeginObject();
    TrackerJson(w, d);
    AnswerJson(w, sensor);
    w.Key("values").BeginArray();
    for (uint32_t i = 0; i < d.values.size(); ++i) {
      if (selected(i, d.values[i].Get())) ValueJson(w, i, d.values[i].Get());
    }
    w.EndArray().EndObject();
    // The JSON document ends with a newline so each command prints exactly one line-terminated
    // document.
    return w.Text() + "\n";
  }
  std::string out;
  for (uint32_t i = 0; i < d.values.size(); ++i) {
    const CZentrelValue* v = d.values[i].Get();
    // The text listing skips null entries even when withMissing is set, since there is no name to
    // print; the JSON branch lists them.
    if (!v || !selected(i, v)) continue;
    char head[64];
    // The name is left-aligned in six columns; longer names push the text right, and the head is
    // cut at 63 bytes.
    std::snprintf(head, sizeof head, "%-6s ", Cp1251ToUtf8(v->name).c_str());
    out += head + ShownText(v);
    if (!v->description.empty()) out += "    # " + Cp1251ToUtf8(v->description);
    out += "\n";
  }
  return out;
}

// The 50-point table: FTn and FLn side by side, "нд" where the sensor sent none.
std::string TableText(CSensor& sensor, bool json) {
  // As JSON the table lists every index from kParamFirstTable to kParamLastTable, missing ones
  // included.
  if (json) return ValuesText(sensor, true, {kParamFirstTable, kParamLastTable, true});
  const SensorData& d = sensor.Data();
  std::string out = "point  level  volume\n";
  for (uint32_t n = 0; n < 50; ++n) {
    char line[96];
    // Point n+1 takes its level from kParamFirstTable + 2n and its volume from the next index, so
    // point 3 reads offsets 4 and 5.
    std::snprintf(line, sizeof line, "%5u  %5s  %6s\n", n + 1, ShownText(d.Value(kParamFirstTable + 2 * n)).c_str(),
                  ShownText(d.Value(kParamFirstTable + 2 * n + 1)).c_str());
    out += line;
  }
  return out;
}

int ReportRefusal(CliSession& session) {
  const SensorData& d = session.Sensor().Data();
  // Only a positive flag is a refusal. The values have already been printed by then, so a refused
  // command still shows the answer.
  if (d.refusalFlag > 0) {
    std::fprintf(stderr, "zentrel-cli: the sensor refused the command\n");
    return kExitRefused;
  }
  return kExitDone;
}

int LinkEnded(CliSession& session, int code) {
  // Only these three codes get a message; any other code is returned without one.
  if (code == kExitLinkEnded) std::fprintf(stderr, "zentrel-cli: %s\n", session.Reason().c_str());
  if (code == kExitTimeout) {
    // The state machine retries an unreachable server until the time-out; say what last failed.
    const std::string server = session.Sensor().LastServerError();
    // With no recorded server error, only the bare time-out message is printed.
    if (server.empty()) {
      std::fprintf(stderr, "zentrel-cli: time-out\n");
    } else {
      std::fprintf(stderr, "zentrel-cli: time-out; %s (%s)\n", link_text::ServerNotReachedText(server).c_str(),
                   session.Sensor().Target().c_str());
    }
  }
  if (code == kExitUsage) std::fprintf(stderr, "zentrel-cli: the sensor is not ready for this command\n");
  return code;
}

// --- commands ---

int Ports(const Options& o) {
  // Listing ports opens no session and touches no sensor.
  std::vector<SerialPortInfo> ports = ListSerialPorts();
  if (o.json) {
    json::Writer w;
    w.BeginObject().Key("ports").BeginArray();
    for (const auto& p : ports) {
      w.BeginObject();
      w.Field("path", p.devicePath);
      w.Field("tracker", p.level == kPortTracker);
      w.Field("vendor_id", p.vendorId);
      w.Field("product_id", p.productId);
      w.Field("manufacturer", p.manufacturer);
      w.Field("product", p.product);
      w.Field("serial", p.serial);
      w.EndObject();
    }
    w.EndArray().EndObject();
    PrintOut(w.Text() + "\n");
    return kExitDone;
  }
  if (ports.empty()) PrintOut("no serial ports\n");
  for (const auto& p : ports) {
    // Tracker ports are marked with "* " in front and "(tracker)" at the end. Other ports are
    // indented two spaces so the paths line up.
    std::string line = (p.level == kPortTracker ? "* " : "  ") + p.devicePath;
    if (!p.vendorId.empty()) line += "  " + p.vendorId + ":" + p.productId;
    for (const std::string* s : {&p.manufacturer, &p.product}) {
      if (!s->empty()) line += "  " + *s;
    }
    if (!p.serial.empty()) line += "  serial " + p.serial;
    if (p.level == kPortTracker) line += "  (tracker)";
    PrintOut(line + "\n");
  }
  return kExitDone;
}

void StoreWorkMode(const Options& o, SensorData& d) {
  // A work-mode word given directly is stored as it is. Otherwise algorithm, range, smoothing and
  // thermal must all hold values, as each is dereferenced.
  if (o.workMode) {
    int32_t wm = static_cast<int32_t>(std::stoul(*o.workMode));
    d.Value(kParamWM)->SetInt(wm, nullptr);
    return;
  }
  // As the fuel page does: the four fields, then the word built from them and decoded back.
  d.Value(kParamWmAlg)->intValue = *o.algorithm;
  d.Value(kParamWmRng)->intValue = *o.range;
  d.Value(kParamWmSm)->intValue = *o.smoothing;
  d.Value(kParamWmTc)->intValue = *o.thermal;
  d.DecodeWorkMode(d.EncodeWorkMode());
}

int SendKind(CliSession& session, int kind) {
  return session.RunOperation([&] { return session.Sensor().SendParameterCommand(kind, false); });
}

int ParameterCommand(const Options& o, CliSession& session) {
  CSensor& sensor = session.Sensor();
  SensorData& d = sensor.Data();
  // kind stays -1 only in the default case, which returns before anything is sent.
  int kind = -1;
  switch (o.command) {
    case Command::Readings: kind = CmdGetData; break;
    case Command::Table: kind = CmdGetTable; break;
    case Command::SetHorizon: kind = CmdSetHorizon; break;
    case Command::CheckPassword: kind = CmdCheckPassword; break;
    case Command::SetMode:
      // The values a command sends are stored in SensorData first; SendKind is given only the
      // kind.
      StoreWorkMode(o, d);
      kind = CmdSetMode;
      break;
    case Command::Calibrate:
      // Empty is checked before full. Without either, both the low and the high value must be set.
      if (o.calibrateEmpty) {
        kind = CmdSetEmpty;
      } else if (o.calibrateFull) {
        kind = CmdSetFull;
      } else {
        d.Value(kParamLK)->SetInt(*o.calibrateLow, nullptr);
        d.Value(kParamHK)->SetInt(*o.calibrateHigh, nullptr);
        kind = CmdSetCalibration;
      }
      break;
    case Command::SetTimes:
      d.Value(kParamTO)->SetInt(*o.timeOn, nullptr);
      d.Value(kParamTF)->SetInt(*o.timeOff, nullptr);
      kind = CmdSetTimes;
      break;
    case Command::ChangePassword:
      d.factory = o.factory;
      // Without an old password in the options, the password held in the settings is taken as the
      // old one.
      d.oldPassword = o.oldPassword ? static_cast<uint32_t>(std::stoul(*o.oldPassword))
                                    : static_cast<uint32_t>(AppSettings().sensorPassword);
      d.newPassword = static_cast<uint32_t>(std::stoul(*o.newPassword));
      kind = CmdChangePassword;
      break;
    default:
      return kExitUsage;
  }
  int code = SendKind(session, kind);
  if (code != kExitDone) return LinkEnded(session, code);
  // Results are printed even when the sensor refused; ReportRefusal then decides the exit code.
  if (o.command == Command::Table) PrintOut(TableText(sensor, o.json));
  else PrintOut(ValuesText(sensor, o.json));
  // Settings change only when the sensor accepted the change, that is when its refusal flag is 0.
  if (o.command == Command::ChangePassword && d.refusalFlag == 0) {
    // The new password is the one to use from now on, as in the GUI's password field.
    // One from the environment or a file is used, not kept: the file goes on holding what it held.
    Settings& settings = AppSettings();
    // A transient change stores the previous password in keptSensorPassword only if nothing is
    // kept yet, so the kept value stays the one from before the first such change. A non-transient
    // change drops the kept value.
    if (!o.newPasswordTransient) settings.keptSensorPassword.reset();
    else if (!settings.keptSensorPassword) settings.keptSensorPassword = settings.sensorPassword;
    settings.sensorPassword = static_cast<int32_t>(d.newPassword);
    // A failed save is reported but does not change the exit code.
    if (SaveAppSettings() < 0) ReportSettingsNotSaved();
  }
  return ReportRefusal(session);
}

int Send(const Options& o, CliSession& session) {
  CSensor& sensor = session.Sensor();
  // The typed text is converted to CP1251 before it is sent, and the answer is converted back.
  int code = session.RunOperation([&] { return sensor.SendUserCommand(Utf8ToCp1251(o.sendText)); });
  if (code != kExitDone) return LinkEnded(session, code);
  if (o.json) {
    PrintOut(ValuesText(sensor, true));
  } else {
    std::string answer = Cp1251ToUtf8(sensor.AnswerText());
    while (!answer.empty() && (answer.back() == '\r' || answer.back() == '\n')) answer.pop_back();
    PrintOut(answer + "\n");
  }
  return ReportRefusal(session);
}

int Poll(const Options& o, CliSession& session) {
  CSensor& sensor = session.Sensor();
  // StartPolling gives 0 when polling does not apply to this sensor; the command then ends with a
  // usage code.
  if (sensor.StartPolling() == 0) {
    std::fprintf(stderr, "zentrel-cli: polling is for fuel-level sensors (IDs E followed by six or more digits)\n");
    return kExitUsage;
  }
  // A pollCount of zero or less prints nothing and returns kExitDone.
  for (int n = 0; n < o.pollCount; ++n) {
    int code = session.RunOperation([] { return 1; });  // the next poll leaves Ready by itself
    if (code != kExitDone) return LinkEnded(session, code);
    // Each poll prints value index 1, labelled UL in text, together with PollChanged's flag.
    const CZentrelValue* level = sensor.Data().Value(1);
    const std::string text = ShownText(level);
    if (o.json) {
      json::Writer w;
      w.BeginObject().Field("poll", static_cast<int64_t>(n + 1)).Field("level", text);
      NumberJson(w, level);
      w.Field("changed", sensor.PollChanged()).EndObject();
      PrintOut(w.Text() + "\n");
    } else {
      PrintOut("UL " + text + (sensor.PollChanged() ? "  (changed)" : "") + "\n");
    }
  }
  return kExitDone;
}

int Log(const Options& o, CliSession& session) {
  CSensor& sensor = session.Sensor();
  // Blocks are hours, so 2 days asks for 48 blocks. Hours take precedence, and days must be set
  // when hours are not.
  const uint32_t blocks = o.hours ? *o.hours : *o.days * 24;
  int code = session.RunOperation([&] { return sensor.StartLogRead(blocks); });
  if (code != kExitDone) return LinkEnded(session, code);
  const SensorData& d = sensor.Data();
  std::vector<std::pair<std::string, std::string>> written;  // kind, path
  bool failed = false;
  auto save = [&](const char* kind, const std::string& path, int result) {
    if (result == 1) written.emplace_back(kind, path);
    else failed = true, std::fprintf(stderr, "zentrel-cli: cannot write %s\n", path.c_str());
  };
  // A partly valid log is still saved and reported. Only the raw dump is written whatever the
  // validity.
  const bool usable = d.logValidity >= kLogPartly;
  std::string output = o.output.value_or("");
  // A file name is proposed only when no output, raw or CSV file was asked for, so asking for raw
  // or CSV alone writes no measurement file.
  if (usable && output.empty() && !o.raw && !o.csv) {
    output = ProposedLogFileName(d.log, static_cast<uint32_t>(d.stationId), AppSettings().sensorId, false);
  }
  if (usable && !output.empty()) save("measurements", output, sensor.SaveLogEntries(output));
  if (o.raw) save("raw", *o.raw, sensor.SaveRawLog(*o.raw));
  if (usable && o.csv)
    save("csv", *o.csv, WriteLogCsv(d.log, *o.csv, o.russianCsv ? CsvForm::Russian : CsvForm::Standard));
  if (usable && (o.fuel.report || o.fuel.html)) {
    // The report gets the measurement file's path, which may be empty. Its totals are stored in
    // the session, so the summary below can show them.
    if (const auto totals = WriteDownloadedLogReport(o, session, output)) {
      if (o.fuel.report) written.emplace_back("report", *o.fuel.report);
      if (o.fuel.html) written.emplace_back("page", *o.fuel.html);
      session.SetFuelTotals(*totals);
    } else {
      failed = true;
    }
  }
  const auto& fuel = session.FuelTotals();
  // "entries" and "values" both count the entries the log holds.
  const uint32_t validValues = static_cast<uint32_t>(d.log.entries.size());
  if (o.json) {
    json::Writer w;
    w.BeginObject();
    TrackerJson(w, d);
    w.Field("validity", static_cast<int64_t>(d.logValidity));
    w.Field("blocks", static_cast<int64_t>(d.log.blocks));
    w.Field("entries", static_cast<int64_t>(validValues));
    w.Key("files").BeginObject();
    for (const auto& [kind, path] : written) w.Field(kind, path);
    w.EndObject();
    if (fuel) {
      w.Key("fuel").BeginObject();
      w.Field("refuels", static_cast<int64_t>(fuel->refuels)).Field("drains", static_cast<int64_t>(fuel->drains));
      // Consumption is rounded to one decimal: 12.36 becomes 123.6, then 124, then 12.4.
      w.Field("consumed", static_cast<float>(std::round(fuel->consumed * 10) / 10)).EndObject();
    }
    w.EndObject();
    PrintOut(w.Text() + "\n");
  } else {
    // Indexed by logValidity; any value above kLogValid is shown as "not valid".
    static const char* const kValidity[] = {"not read", "not valid", "refused: wrong password", "partly valid",
                                            "valid"};
    char line[160];
    std::snprintf(line, sizeof line, "log %s: %u blocks (hours), %u values\n",
                  kValidity[d.logValidity <= kLogValid ? d.logValidity : 1], d.log.blocks, validValues);
    PrintOut(line);
    for (const auto& [kind, path] : written) PrintOut(kind + ": " + path + "\n");
    if (fuel) {
      PrintOut("fuel: " + std::to_string(fuel->refuels) + " refuels, " + std::to_string(fuel->drains) + " drains, " +
               tank::NumberText(fuel->consumed, 1) + " consumed\n");
    }
  }
  // A failed write decides the exit first. A partly valid log also exits with kExitRefused even
  // when every file was written.
  if (failed) return kExitRefused;
  return d.logValidity == kLogValid ? kExitDone : kExitRefused;
}

}  // namespace

int RunCommand(const Options& o) {
  if (o.command == Command::Ports) return Ports(o);
  if (o.command == Command::Fleet) return RunFleet(o);
  if (o.command == Command::FleetMerge) return RunFleetMerge(o);
  if (o.command == Command::ConvertTable) return RunConvertTable(o);
  if (o.command == Command::FuelReport) return RunFuelReport(o);
  // Offline history commands are dispatched before CheckBeforeLink, so they never need link
  // options.
  if (RunsOffline(o)) return RunOfflineHistoryCommand(o);
  // CheckBeforeLink runs before a session is created, so its errors end the run with no port or
  // server touched.
  if (int code = CheckBeforeLink(o); code != kExitDone) return code;
  CliSession session(o);
  std::string error;
  if (int code = session.Prepare(error); code != kExitDone) {
    std::fprintf(stderr, "zentrel-cli: %s\n", error.c_str());
    return code;
  }
  int code = session.Connect();
  // A failed connect returns without Disconnect; Disconnect is called only after Connect
  // succeeded.
  if (code != kExitDone) return LinkEnded(session, code);
  code = RunOnSession(o, session);
  // The command's exit code is returned; nothing is taken from Disconnect.
  session.Disconnect();
  return code;
}

int RunOnSession(const Options& o, CliSession& session) {
  switch (o.command) {
    case Command::Read:
      // Read sends nothing itself: it prints what the session already holds after Connect.
      PrintOut(ValuesText(session.Sensor(), o.json));
      return ReportRefusal(session);
    case Command::Send: return Send(o, session);
    case Command::Poll: return Poll(o, session);
    case Command::Log: return Log(o, session);
    case Command::TankCalibrate: return RunTankCalibrate(o, session);
    case Command::Table:
      // Table with exports asked for goes to the export path instead of the parameter command.
      if (!o.tank.exports.empty()) return RunTableExport(o, session);
      return ParameterCommand(o, session);
    case Command::Backup:
    case Command::Diff:
    case Command::Restore: return RunHistoryOnSession(o, session);
    // Every other command goes to ParameterCommand, which returns kExitUsage for any command it
    // has no kind for.
    default: return ParameterCommand(o, session);
  }
}

}  // namespace zentrel::cli
