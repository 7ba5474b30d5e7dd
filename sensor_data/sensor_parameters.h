#pragma once
// SensorParameters: what the sensor data record holds about the sensor's parameters and its log,
// and the sensor's own language: the command texts, the answer parser, the fuel sensor's work
// mode word, and the log evaluation. The reply and log texts themselves live in the record beside
// this struct and are passed in.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/ref_count.h"
#include "sensor_data/catalogue.h"
#include "sensor_data/sensor_log.h"
#include "sensor_data/zentrel_value.h"

namespace zentrel {

// Sensor command kinds; 13 (kCmdUser) is a command typed by the user, which has no built text.
enum SensorCommand : uint32_t {
  CmdGetAll = 0,
  CmdGetData = 1,
  CmdGetTable = 2,
  CmdSetMode = 3,
  CmdSetCalibration = 4,
  CmdSetEmpty = 5,
  CmdSetFull = 6,
  CmdSF = 7,
  CmdCheckPassword = 8,
  CmdChangePassword = 9,
  CmdSetTimes = 10,
  CmdSetHorizon = 11,
  CmdGetLog = 12,
};
constexpr uint32_t kCmdUser = 13;
// Ends the calibration mode "GL" without blocks starts: the mode word's command carrying the
// mode flag alone ("SW,TT:1:0"), so no other setting is touched. Whether the sensor took it is
// read back with "GA" (TT), never assumed.
constexpr uint32_t CmdEndCalibration = 14;

// Sensor type derived from the sensor ID; only the fuel level sensor decodes "WM".
constexpr uint32_t kSensorTypeFuel = 1;

// Longest parameter token of an answer; longer ones are skipped as malformed.
constexpr size_t kMaxAnswerToken = 255;

struct SensorParameters {
  // --- Reset at the start of every link (ResetForLink). ---
  bool replyEnded = false;  // take the reply as ended although its final CR is missing
  uint32_t answerCode = kAnswerCodeCount;
  int8_t refusalFlag = -1;  // 1 refused, 0 accepted, -1 unknown code or no answer yet
  std::vector<TRef<CZentrelValue>> values;  // position = catalogue index
  uint32_t logValidity = kLogNone;
  SensorLog log;

  // --- Kept between links. ---
  uint32_t password = 0;
  uint32_t oldPassword = 0;
  uint32_t newPassword = 0;
  bool factory = false;  // oldPassword is the factory password
  uint32_t logRequestBlocks = 0;

  // Everything marked above as reset at link start.
  void ResetForLink();

  // The 144 fixed values, when the list is empty.
  void BuildValueList();
  // Reset every value (builds the list when empty).
  void ResetValues();
  // Reset the calibration table FT1..FL50 (builds the list when empty).
  void ResetTableValues();

  // Value i, or nullptr when the list has no such entry.
  CZentrelValue* Value(uint32_t index) const;
  // intValue of value i; 0 when there is no such value.
  int32_t IntValue(uint32_t index) const;

  // The command text of `kind` (no CR) into out; returns its length. A kind above 12 gives 0 and
  // leaves out alone.
  size_t BuildCommand(uint32_t kind, std::string& out) const;

  // Parses a sensor answer into the values (reset first unless keep). `sensorType` is the type
  // derived from the sensor ID; for a fuel sensor a received "WM" is decoded.
  void ParseAnswer(std::string_view reply, bool keep, uint32_t sensorType);

  // The work mode word from wm_alg, wm_rng, wm_sm and wm_tc, and back.
  uint32_t EncodeWorkMode() const;
  void DecodeWorkMode(uint32_t word);

  // Evaluates the downloaded log into `log` and sets logValidity. nowSinceBase is the current
  // time in seconds since the time base (SecondsSinceTimeBase()).
  void EvaluateLog(std::string_view trackerLog, uint32_t nowSinceBase);
  void EvaluateLog(std::string_view trackerLog) { EvaluateLog(trackerLog, SecondsSinceTimeBase()); }

private:
  // Makes sure there is an entry for `index`, appending values for every index up to it.
  CZentrelValue* EnsureValue(uint32_t index, std::string_view name, uint32_t type);
};

}  // namespace zentrel
