// Sensor commands, polling and the log download against the simulated sensor, in virtual time.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "sensor_data/log_export.h"
#include "tests/support/sensor_harness.h"

namespace zentrel {
namespace {

using testing::SensorHarness;
using Path = SensorHarness::Path;

class SensorCommands : public ::testing::Test {
protected:
  void Connect(const std::string& id = "E123456", uint32_t password = 0) {
    h.options.sensor.id = id;
    h.options.sensor.password = password;
    h.Start();
    ASSERT_TRUE(h.RunUntilState(CSensor::Ready)) << h.StatusUtf8();
    h.states.clear();
    h.recorder.notices.clear();
  }
  // Sends and waits until the machine is back in Ready.
  void Send(int kind) {
    ASSERT_EQ(h.sensor->SendParameterCommand(kind, false), 1);
    ASSERT_TRUE(h.RunUntilState(CSensor::Ready)) << h.StatusUtf8();
  }
  std::string ValueText(uint32_t index) const {
    CZentrelValue* v = h.Data().Value(index);
    return v && v->valid ? v->text : "";
  }
  SensorHarness h;
};

TEST_F(SensorCommands, ReadingsAreReadAndReported) {
  Connect();
  Send(CmdGetData);
  EXPECT_EQ(h.states, (std::vector<int32_t>{CSensor::SendSensorCommand, CSensor::Ready}));
  EXPECT_EQ(h.StatusUtf8(), "Ответ на команду получен. Ожидание действий пользователя");
  EXPECT_EQ(Cp1251ToUtf8(h.sensor->CommandText()), "GD\r");
  EXPECT_EQ(h.sensor->AnswerText().substr(0, 3), "AGD");
  EXPECT_TRUE(h.recorder.Any(CSensor::kUpdateValues));
  EXPECT_FALSE(h.recorder.Any(CSensor::kUpdateResult));
}

TEST_F(SensorCommands, AcceptedChangeIsReadBack) {
  Connect();
  h.sensor->Data().Value(kParamLK)->SetInt(100, nullptr);
  h.sensor->Data().Value(kParamHK)->SetInt(4000, nullptr);
  Send(CmdSetCalibration);
  EXPECT_EQ(h.states, (std::vector<int32_t>{CSensor::SendSensorCommand, CSensor::ReadSettings, CSensor::Ready}));
  EXPECT_EQ(h.sensor->CommandKind(), static_cast<int32_t>(CmdGetAll));
  EXPECT_EQ(h.tracker->Sensor().Value("LK"), "100");
  EXPECT_EQ(ValueText(kParamLK), "100");
  EXPECT_EQ(ValueText(kParamHK), "4000");
}

// What the main window shows as "Значение": US for a fuel sensor, UN for a tilt sensor.
TEST(SensorReadings, ValueShownAsTheMeasuredReadingIsReported) {
  for (const char* id : {"E123456", "EU123456"}) {
    SCOPED_TRACE(id);
    SensorHarness fresh;
    fresh.options.sensor.id = id;
    fresh.Start();
    ASSERT_TRUE(fresh.RunUntilState(CSensor::Ready)) << fresh.StatusUtf8();
    const bool tilt = std::string(id).rfind("EU", 0) == 0;
    CZentrelValue* shown = fresh.Data().Value(tilt ? 10 : 5);  // UN : US
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->valid);
    EXPECT_FALSE(shown->text.empty());
  }
}

// "Записать уровни калибровки" on the tilt page.
TEST_F(SensorCommands, TiltCalibrationLevelsAreWrittenAndReadBack) {
  Connect("EU123456");
  h.sensor->Data().Value(kParamLK)->SetInt(100, nullptr);
  h.sensor->Data().Value(kParamHK)->SetInt(900, nullptr);
  Send(CmdSetCalibration);
  EXPECT_EQ(h.states, (std::vector<int32_t>{CSensor::SendSensorCommand, CSensor::ReadSettings, CSensor::Ready}));
  EXPECT_EQ(h.StatusUtf8(), "Ответ на команду получен. Ожидание действий пользователя");
  EXPECT_LE(h.sensor->ResultCode(), 0);
  EXPECT_EQ(ValueText(kParamLK), "100");
  EXPECT_EQ(ValueText(kParamHK), "900");
}

TEST_F(SensorCommands, RefusedChangeReportsItsKindAndCode) {
  Connect();
  h.tracker->SetSensorRefusesWrites(true);
  h.sensor->Data().Value(kParamWM)->SetInt(256, nullptr);
  Send(CmdSetMode);
  EXPECT_EQ(h.states, (std::vector<int32_t>{CSensor::SendSensorCommand, CSensor::Ready}));
  EXPECT_EQ(h.StatusUtf8(), "Получен отрицательный ответ на команду. Ожидание действий пользователя");
  EXPECT_EQ(h.sensor->ResultKind(), static_cast<int32_t>(CmdSetMode));
  EXPECT_GT(h.sensor->ResultCode(), 0);
  h.loop.RunUntilIdle();
  EXPECT_TRUE(h.recorder.Any(CSensor::kUpdateResult));
}

struct PasswordCase {
  const char* name;
  uint32_t sensorPassword;
  int32_t settingPassword;
  int kind;
  int32_t expectedCode;
  uint32_t expectedBits;
};

class SensorPasswords : public SensorCommands, public ::testing::WithParamInterface<PasswordCase> {};

TEST_P(SensorPasswords, ResultIsReported) {
  const PasswordCase& c = GetParam();
  Connect("E123456", c.sensorPassword);
  AppSettings().sensorPassword = c.settingPassword;
  SensorData& d = h.sensor->Data();
  d.oldPassword = static_cast<uint32_t>(c.settingPassword);
  d.newPassword = 4321;
  d.factory = false;
  Send(c.kind);
  EXPECT_EQ(h.sensor->ResultKind(), c.kind);
  EXPECT_EQ(h.sensor->ResultCode(), c.expectedCode);
  h.loop.RunUntilIdle();
  uint32_t all = 0;
  for (uint32_t n : h.recorder.notices) all |= n;
  EXPECT_EQ(all & (CSensor::kUpdateResult | CSensor::kUpdatePassword), c.expectedBits);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SensorPasswords,
    ::testing::Values(PasswordCase{"CheckRight", 1234, 1234, CmdCheckPassword, 0, CSensor::kUpdateResult},
                      PasswordCase{"CheckWrong", 1234, 99, CmdCheckPassword, 1, CSensor::kUpdateResult},
                      PasswordCase{"ChangeAccepted", 1234, 1234, CmdChangePassword, 0,
                                   CSensor::kUpdateResult | CSensor::kUpdatePassword},
                      PasswordCase{"ChangeRefused", 1234, 99, CmdChangePassword, 1, CSensor::kUpdateResult}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SensorCommands, SilentSensorGivesNoAnswerAfterThirtySeconds) {
  Connect();
  h.tracker->SetSensorSilent(true);
  const int64_t sent = h.clock.NowMs();
  Send(CmdGetData);
  EXPECT_EQ(h.StatusUtf8(), "Ответ на команду не получен. Ожидание действий пользователя");
  EXPECT_GE(h.clock.NowMs() - sent, 30'000);
}

struct PartialCase {
  const char* name;
  void (*fault)(SimOptions&);
  uint32_t board;
  int64_t minimumWaitMs;  // the quiet time is waited out only when nothing marks the end
};

class SensorPartialAnswers : public SensorCommands, public ::testing::WithParamInterface<PartialCase> {};

TEST_P(SensorPartialAnswers, AreEvaluatedAsPartial) {
  const PartialCase& c = GetParam();
  h.options.tracker.boardRevision = c.board;
  c.fault(h.options);
  Connect();
  const int64_t sent = h.clock.NowMs();
  Send(CmdGetAll);
  EXPECT_EQ(h.StatusUtf8(), "Получен частичный ответ на команду. Ожидание действий пользователя");
  EXPECT_GE(h.clock.NowMs() - sent, c.minimumWaitMs);
  // What did arrive was taken: the answer code and the first values.
  EXPECT_EQ(h.sensor->AnswerText().substr(0, 3), "AGA");
  EXPECT_TRUE(h.Data().Value(0)->valid);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SensorPartialAnswers,
    ::testing::Values(
        PartialCase{"QuietAfterLostEndGatc", [](SimOptions& o) { o.faults.repliesLoseTheirEnd = true; }, 2250, 10'000},
        PartialCase{"QuietAfterLostEndC", [](SimOptions& o) { o.faults.repliesLoseTheirEnd = true; }, 2400, 10'000},
        PartialCase{"MalformedNotificationGatc", [](SimOptions& o) { o.faults.lastNotifyMalformed = true; }, 2250, 0},
        PartialCase{"MalformedNotificationC", [](SimOptions& o) { o.faults.lastNotifyMalformed = true; }, 2400, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A partial answer (a damaged notification) whose rest arrives later: the completed reply is
// taken whole, so the status that calls it complete has every value, the last one included.
class SensorLateRest : public SensorCommands, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(SensorLateRest, CompletedReplyCarriesItsLastValue) {
  h.options.tracker.boardRevision = GetParam();  // the GATC or the C dialect
  Connect();
  h.tracker->SetSensorSilent(true);  // the test speaks for the sensor
  ASSERT_EQ(h.sensor->SendParameterCommand(CmdGetData, false), 1);
  h.loop.RunUntil([] { return false; }, 2'000);  // the write is reported; the answer is awaited
  // The damaged line loses its last hex digit, and with it the last byte: "...UL:1:1" arrives.
  h.tracker->SensorNotifies("AGD,UT:1:25,UL:1:12", true);
  h.loop.RunUntil([] { return false; }, 500);
  ASSERT_EQ(h.StatusUtf8(), "Получен частичный ответ на команду. ");
  h.tracker->SensorNotifies("0\r");
  ASSERT_TRUE(h.RunUntilState(CSensor::Ready)) << h.StatusUtf8();
  EXPECT_EQ(h.sensor->AnswerText(), "AGD,UT:1:25,UL:1:10\r");
  EXPECT_EQ(h.StatusUtf8(), "Ответ на команду получен. Ожидание действий пользователя");
  EXPECT_EQ(ValueText(0), "25");  // UT
  EXPECT_EQ(ValueText(1), "10");  // UL, the last value
}

INSTANTIATE_TEST_SUITE_P(Dialects, SensorLateRest, ::testing::Values(2250u, 2400u),
                         [](const auto& info) { return info.param == 2250u ? "Gatc" : "C"; });

TEST_F(SensorCommands, UserCommandOnlyInReadyAndGetsACarriageReturn) {
  Connect();
  EXPECT_EQ(h.sensor->SendUserCommand(""), 0);
  ASSERT_EQ(h.sensor->SendUserCommand("GD"), 1);
  EXPECT_EQ(h.sensor->CommandText(), "GD\r");
  EXPECT_NE(h.sensor->SendUserCommand("GA"), 0);  // not in Ready: refused without effect
  EXPECT_EQ(h.sensor->CommandText(), "GD\r");
  ASSERT_TRUE(h.RunUntilState(CSensor::Ready));
  EXPECT_EQ(h.sensor->AnswerText().substr(0, 3), "AGD");
}

TEST_F(SensorCommands, PollingReadsAfterOneSecondThenFiveSecondsAfterEachAnswer) {
  Connect();
  std::vector<int64_t> sendTimes;
  h.sensor->SetStateObserver([&](int32_t s) {
    if (s == CSensor::SendSensorCommand) sendTimes.push_back(h.clock.NowMs());
  });
  const int64_t start = h.clock.NowMs();
  ASSERT_EQ(h.sensor->StartPolling(), 1);
  EXPECT_EQ(h.sensor->StartPolling(), 0);  // already polling
  h.loop.RunFor(17'000);
  ASSERT_GE(sendTimes.size(), 3u);
  EXPECT_EQ(sendTimes[0] - start, 1000);
  EXPECT_EQ(h.sensor->CommandKind(), static_cast<int32_t>(CmdGetData));
  for (size_t i = 1; i < sendTimes.size(); ++i) {
    EXPECT_GE(sendTimes[i] - sendTimes[i - 1], 5000);
    EXPECT_LT(sendTimes[i] - sendTimes[i - 1], 6000);
  }
  EXPECT_NE(h.sensor->PollValue(), -1);
  // A command sent without keep-polling stops it.
  ASSERT_TRUE(h.RunUntilState(CSensor::Ready));
  Send(CmdGetAll);
  EXPECT_EQ(h.sensor->PollPeriod(), 0);
  sendTimes.clear();
  h.loop.RunFor(30'000);
  EXPECT_TRUE(sendTimes.empty());
}

TEST_F(SensorCommands, PollingStopsWhenAskedEvenWithAReadUnderWay) {
  Connect();
  int reads = 0;
  bool stopInFlight = false;
  h.sensor->SetStateObserver([&](int32_t s) {
    if (s != CSensor::SendSensorCommand) return;
    ++reads;
    if (stopInFlight) {
      EXPECT_EQ(h.sensor->StopPolling(), 1);
    }
  });
  EXPECT_EQ(h.sensor->StopPolling(), 0);  // not polling
  ASSERT_EQ(h.sensor->StartPolling(), 1);
  h.loop.RunFor(7'000);
  ASSERT_GE(reads, 2);
  ASSERT_TRUE(h.RunUntilState(CSensor::Ready));
  EXPECT_EQ(h.sensor->StopPolling(), 1);
  EXPECT_EQ(h.sensor->PollPeriod(), 0);
  EXPECT_EQ(h.sensor->PollValue(), -1);
  reads = 0;
  h.loop.RunFor(30'000);
  EXPECT_EQ(reads, 0);
  EXPECT_EQ(h.sensor->State(), CSensor::Ready);  // the link is kept alive meanwhile

  // Asked to stop while a poll's read is being sent: that read ends, no other follows.
  stopInFlight = true;
  ASSERT_EQ(h.sensor->StartPolling(), 1);
  h.loop.RunFor(30'000);
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(h.sensor->PollPeriod(), 0);
  EXPECT_EQ(h.sensor->State(), CSensor::Ready);
}

TEST_F(SensorCommands, PollingIsOnlyForFuelSensors) {
  Connect("EU123456");
  EXPECT_EQ(h.sensor->StartPolling(), 0);
}

struct LogCase {
  const char* name;
  uint32_t blocks;
  SimLogMode mode;
  uint32_t expectedValidity;
  bool realistic;
};

// A failure names the case, not its bytes.
void PrintTo(const LogCase& c, std::ostream* os) { *os << c.name; }

class SensorLogDownload : public SensorCommands, public ::testing::WithParamInterface<LogCase> {};

TEST_P(SensorLogDownload, EndsWithTheValidity) {
  const LogCase& c = GetParam();
  h.options.sensor.logBlocks = c.blocks;
  h.options.sensor.logMode = c.mode;
  if (c.realistic) h.options.timing = SimTiming::Realistic();
  Connect();
  std::vector<std::string> statuses;
  h.sensor->SetStateObserver([](int32_t) {});
  const int64_t start = h.clock.NowMs();
  ASSERT_EQ(h.sensor->StartLogRead(c.blocks), 1);
  EXPECT_EQ(h.sensor->State(), CSensor::ReadSensorLog);
  ASSERT_TRUE(h.loop.RunUntil(
      [&] {
        std::string s = h.StatusUtf8();
        if (statuses.empty() || statuses.back() != s) statuses.push_back(s);
        return h.sensor->State() == CSensor::Ready;
      },
      3'600'000))
      << h.StatusUtf8();
  std::printf("[ time ] %s: log download in %lld ms of protocol time\n", c.name,
              static_cast<long long>(h.clock.NowMs() - start));
  EXPECT_EQ(h.Data().logValidity, c.expectedValidity);
  // Two sentences, as every other result reads before the waiting text.
  EXPECT_EQ(h.StatusUtf8(), "Чтения лога завершено. Ожидание действий пользователя");
  h.loop.RunUntilIdle();
  EXPECT_TRUE(h.recorder.Any(CSensor::kUpdateLog));
  if (c.expectedValidity == kLogValid) {
    EXPECT_EQ(h.Data().log.blocks, c.blocks);
    EXPECT_FALSE(h.Data().log.entries.empty());
  }
  if (c.realistic) {
    // The record count grew while the sensor streamed, and the machine kept polling.
    int counts = 0;
    for (const auto& s : statuses) counts += s.rfind("Ожидание лога датчика... (", 0) == 0;
    EXPECT_GE(counts, 2);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SensorLogDownload,
    ::testing::Values(LogCase{"Day", 24, SimLogMode::Valid, kLogValid, false},
                      LogCase{"Month", 720, SimLogMode::Valid, kLogValid, false},
                      LogCase{"MonthRealistic", 720, SimLogMode::Valid, kLogValid, true},
                      LogCase{"PartlyValid", 24, SimLogMode::PartlyValid, kLogPartly, false},
                      LogCase{"WrongPassword", 24, SimLogMode::Refused, kLogRefused, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SensorCommands, DownloadedLogIsSavedInBothForms) {
  h.options.sensor.logBlocks = 24;
  Connect();
  ASSERT_EQ(h.sensor->StartLogRead(24), 1);
  ASSERT_TRUE(h.RunUntilState(CSensor::Ready));
  const std::string entries = h.Dir() + "/entries.txt", raw = h.Dir() + "/raw.txt";
  ASSERT_EQ(h.sensor->SaveLogEntries(entries), 1);
  ASSERT_EQ(h.sensor->SaveRawLog(raw), 1);
  std::ifstream rawFile(raw, std::ios::binary);
  std::stringstream rawBytes;
  rawBytes << rawFile.rdbuf();
  EXPECT_EQ(rawBytes.str(), h.Data().trackerLog);
  std::ifstream entryFile(entries, std::ios::binary);
  std::stringstream entryBytes;
  entryBytes << entryFile.rdbuf();
  std::string first;
  FormatLogEntry(h.Data().log, 0, first);
  EXPECT_EQ(entryBytes.str().substr(0, first.size()), first);
  EXPECT_EQ(h.sensor->SaveRawLog(h.Dir() + "/missing/dir/raw.txt"), -1);
}

TEST_F(SensorCommands, LogReadOutsideReadyChangesNothing) {
  h.Start();
  EXPECT_EQ(h.sensor->StartLogRead(24), 0);
  EXPECT_EQ(h.sensor->State(), CSensor::WaitLink);
}

}  // namespace
}  // namespace zentrel

