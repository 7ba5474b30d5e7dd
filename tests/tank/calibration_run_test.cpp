// The calibration run on a scripted sensor link in virtual time: what it sends, which readings
// become points, how a lost link or a silent sensor pauses it, and how the mode is left.
#include "tank/calibration_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/clock.h"
#include "foundation/message_loop.h"
#include "sensor_data/catalogue.h"
#include "tank/calibration_mode_exit.h"
#include "tank/session_store.h"
#include "tests/foundation/temp_dir.h"

namespace zentrel::tank {
namespace {

constexpr int64_t kAnswerMs = 300;
constexpr int64_t kReadTimeoutMs = 30000;  // an unanswered command ends after it

// A sensor behind a link that answers one command at a time after kAnswerMs of loop time, and
// tells each move the way the state machine's notices do.
class ScriptedSensor : public ILevelSource, public IEventTarget {
public:
  explicit ScriptedSensor(TMessageLoop& loop) : loop_(loop) {
    window_ = loop_.CreateEventWindow(this);
    data_.BuildValueList();
  }
  ~ScriptedSensor() override { loop_.DestroyEventWindow(window_); }

  LinkState Link() const override { return link_; }
  bool Send(int kind) override {
    if (link_ != LinkState::Ready) return false;
    sent.push_back(kind);
    pending_ = kind;
    link_ = LinkState::Busy;  // its notice is posted, not told within the send
    loop_.SetTimer(window_, 1,
                   static_cast<uint32_t>(silent && kind == CmdGetData ? kReadTimeoutMs : kAnswerMs));
    return true;
  }
  SensorParameters& Data() override { return data_; }

  // The link goes (Lost, Ended) or comes back (Ready): a command under way gets no answer.
  void SetLink(LinkState link) {
    loop_.KillTimer(window_, 1);
    link_ = link;
    if (notice) notice(false);
  }
  long Count(int kind) const { return std::count(sent.begin(), sent.end(), kind); }

  std::function<int32_t(int64_t nowMs)> levelAt = [](int64_t) { return 400; };
  bool silent = false;      // level reads go unanswered
  bool refusesEnd = false;  // stays in the mode when told to leave it
  bool omitsFlag = false;   // its settings lack TT
  bool inMode = false;
  std::vector<int> sent;
  std::function<void(bool values)> notice;

private:
  void OnMessage(uint32_t, uintptr_t, intptr_t) override {}
  void OnTimerExpired(uint32_t) override {
    const bool values = Answer(pending_);
    link_ = LinkState::Ready;
    if (notice) notice(values);
  }
  bool Answer(int kind) {
    if (kind == CmdGetLog) inMode = true;
    if (kind == static_cast<int>(CmdEndCalibration) && !refusesEnd) inMode = false;
    if (kind == CmdGetData) {
      if (silent) return false;
      data_.Value(1)->SetInt(levelAt(loop_.NowMs()));
    }
    if (kind == CmdGetAll && !omitsFlag) data_.Value(kParamTT)->SetInt(inMode ? 1 : 0);
    return true;
  }

  TMessageLoop& loop_;
  EventHandle window_ = 0;
  LinkState link_ = LinkState::Ready;
  int pending_ = -1;
  SensorParameters data_;
};

// What a front end does with the run's events: the exit of the mode is its own, as it outlives
// the run.
class RecordingFrontEnd : public ICalibrationRunEvents {
public:
  explicit RecordingFrontEnd(ILevelSource& link) : exit(link) {}
  void ModeEntered() override {
    ++modeEntered;
    exit.ModeEntered();
  }
  // As the main window does: the exit starts at once when the link is ready.
  void ModeToEnd() override {
    ++modeToEnd;
    exit.Request();
    exitOutcome = exit.Advance();
  }
  void LevelRead(int64_t nowMs, int32_t level, bool afterGap) override {
    levels.push_back(level);
    if (afterGap) gapsAtMs.push_back(nowMs);
  }
  void PointTaken() override { ++points; }
  void Changed() override {}
  void SaveFailed(const std::string& error) override { saveErrors.push_back(error); }

  CalibrationModeExit exit;
  CalibrationModeExit::Outcome exitOutcome = CalibrationModeExit::Outcome::Nothing;
  int modeEntered = 0, modeToEnd = 0, points = 0;
  std::vector<int32_t> levels;
  std::vector<int64_t> gapsAtMs;
  std::vector<std::string> saveErrors;
};

class CalibrationRunTest : public ::testing::Test {
protected:
  void SetUp() override {
    SessionParams p;
    p.sensorId = "E123456";
    p.portion = 30;
    session = std::make_unique<TankSession>(p);
    sensor.notice = [this](bool values) {
      run.OnNotice(values);
      if (const auto outcome = front.exit.Advance(); outcome != CalibrationModeExit::Outcome::Nothing)
        front.exitOutcome = outcome;
    };
  }
  void TearDown() override { sensor.notice = nullptr; }

  void Begin(const std::string& path) {
    run.Attach(*session, path);
    ASSERT_TRUE(run.Begin());
  }
  void Begin() { Begin(dir.Path() + "session.json"); }
  bool RunUntilPoints(size_t count, int64_t limitMs = 60000) {
    return loop.RunUntil([&] { return session->Points().size() >= count; }, limitMs);
  }
  // From now on the level reads `level`.
  void Pour(int32_t level) {
    sensor.levelAt = [level](int64_t) { return level; };
  }
  size_t StoredPoints() {
    const auto stored = LoadSession(dir.Path() + "session.json");
    return stored ? stored->points.size() : 0;
  }

  TManualClock clock;
  TMessageLoop loop{&clock};
  TMessageLoop::Scope scope{loop};
  testing::TempDir dir;
  ScriptedSensor sensor{loop};
  RecordingFrontEnd front{sensor};
  CalibrationRun run{sensor, front};
  std::unique_ptr<TankSession> session;
};

TEST_F(CalibrationRunTest, PortionsBecomeStoredPointsAndOnlyTheModeAndLevelReadsAreSent) {
  Begin();
  EXPECT_EQ(run.Phase(), RunPhase::Starting);
  EXPECT_EQ(run.StatusText(), "Включение режима тарировки");
  ASSERT_TRUE(RunUntilPoints(1));
  EXPECT_EQ(run.Phase(), RunPhase::Running);
  for (int32_t level : {700, 1000}) {
    loop.RunFor(5000);
    Pour(level);
    ASSERT_TRUE(RunUntilPoints(session->Points().size() + 1)) << level;
  }
  loop.RunFor(30000);  // a steady level is no new point
  const auto& points = session->Points();
  ASSERT_EQ(points.size(), 3u);
  EXPECT_EQ(points[1].level, 700);
  EXPECT_EQ(points[2].level, 1000);
  EXPECT_EQ(points[2].litres, 60);
  EXPECT_EQ(front.points, 3);
  EXPECT_EQ(StoredPoints(), 3u);
  EXPECT_EQ(front.modeEntered, 1);
  ASSERT_FALSE(sensor.sent.empty());
  EXPECT_EQ(sensor.sent.front(), CmdGetLog);
  EXPECT_EQ(sensor.Count(CmdGetData), static_cast<long>(sensor.sent.size()) - 1);
  EXPECT_EQ(front.levels.back(), 1000);
  EXPECT_TRUE(front.gapsAtMs.empty());
  EXPECT_TRUE(front.saveErrors.empty());
}

TEST_F(CalibrationRunTest, ABeginWithoutAReadyLinkSendsNothing) {
  sensor.SetLink(LinkState::Lost);
  run.Attach(*session, dir.Path() + "session.json");
  EXPECT_FALSE(run.Begin());
  EXPECT_EQ(run.Phase(), RunPhase::Idle);
  loop.RunFor(10000);
  EXPECT_TRUE(sensor.sent.empty());
  EXPECT_EQ(front.modeEntered, 0);
}

// Strong smoothing in the sensor turns a pour into a slow ramp: readings that rise far beyond
// the rise needed yet never settle until the ramp ends, when one point is taken.
TEST_F(CalibrationRunTest, ACreepingLevelIsNoPointUntilItStops) {
  Begin();
  ASSERT_TRUE(RunUntilPoints(1));
  const int64_t rampStart = loop.NowMs();
  static constexpr int64_t kRampMs = 200000;
  sensor.levelAt = [rampStart](int64_t now) {
    const double seconds = static_cast<double>(std::min(now - rampStart, kRampMs)) / 1000.0;
    return static_cast<int32_t>(400 + seconds * 0.6);  // 4.8 units in 8 s, more than the band
  };
  loop.RunFor(kRampMs - 10000);
  EXPECT_EQ(session->Points().size(), 1u);
  EXPECT_EQ(run.StatusText(), "Уровень ещё поднимается: точка будет, когда он остановится");
  ASSERT_TRUE(RunUntilPoints(2, 40000));
  EXPECT_NEAR(session->Points()[1].level, 520, 3);
  loop.RunFor(60000);
  EXPECT_EQ(session->Points().size(), 2u);
}

TEST_F(CalibrationRunTest, ALostLinkPausesTheRunAndItsReturnSendsTheModeAgain) {
  Begin();
  ASSERT_TRUE(RunUntilPoints(1));
  loop.RunFor(5000);
  Pour(700);
  loop.RunFor(3000);  // risen, not yet settled
  EXPECT_TRUE(run.Capturing());
  sensor.SetLink(LinkState::Lost);
  EXPECT_TRUE(run.LinkGone());
  EXPECT_FALSE(run.Capturing());
  EXPECT_EQ(run.StatusText(), "Нет связи с датчиком — точки сохранены");
  const size_t sentBefore = sensor.sent.size();
  loop.RunFor(30000);
  EXPECT_EQ(sensor.sent.size(), sentBefore);
  EXPECT_EQ(run.Phase(), RunPhase::Running);
  sensor.SetLink(LinkState::Ready);
  EXPECT_EQ(sensor.Count(CmdGetLog), 2);
  EXPECT_EQ(front.modeEntered, 2);
  EXPECT_EQ(run.Phase(), RunPhase::Starting);
  ASSERT_TRUE(RunUntilPoints(2));
  EXPECT_EQ(session->Points()[1].litres, 30);
  // The first level after the gap is marked for the chart and starts the settle afresh: the level
  // may have moved unseen, so the point waits the whole quiet time.
  ASSERT_EQ(front.gapsAtMs.size(), 1u);
  EXPECT_GE(session->Points()[1].timeMs - front.gapsAtMs[0], 8000);
}

// The link seems to stand but the sensor does not answer: each read ends by its time-out.
TEST_F(CalibrationRunTest, ASilentSensorPausesCapturingUntilItAnswersAgain) {
  Begin();
  ASSERT_TRUE(RunUntilPoints(1));
  sensor.silent = true;
  ASSERT_TRUE(loop.RunUntil([&] { return run.SensorSilent(); }, 20000));
  EXPECT_FALSE(run.Capturing());
  EXPECT_EQ(run.StatusText(), "Нет связи с датчиком — точки сохранены");
  Pour(700);
  loop.RunFor(40000);
  EXPECT_EQ(session->Points().size(), 1u);
  sensor.silent = false;
  ASSERT_TRUE(loop.RunUntil([&] { return !run.SensorSilent(); }, 40000));
  EXPECT_EQ(front.gapsAtMs.size(), 1u);
  ASSERT_TRUE(RunUntilPoints(2));
  EXPECT_EQ(session->Points()[1].level, 700);
}

TEST_F(CalibrationRunTest, ALinkEndedForGoodEndsTheRunAndItsPointsStayStored) {
  Begin();
  ASSERT_TRUE(RunUntilPoints(1));
  sensor.SetLink(LinkState::Ended);
  EXPECT_EQ(run.Phase(), RunPhase::Ended);
  EXPECT_EQ(run.StatusText(), "Связь завершена. Точек сохранено: 1");
  const size_t sentBefore = sensor.sent.size();
  loop.RunFor(30000);
  EXPECT_EQ(sensor.sent.size(), sentBefore);
  EXPECT_EQ(StoredPoints(), 1u);
  // Nothing can be sent: the mode's end is not asked of a link that is gone.
  run.Leave();
  EXPECT_EQ(front.modeToEnd, 0);
}

TEST_F(CalibrationRunTest, LeavingSwitchesTheModeOffAndReadsTheFlagBack) {
  Begin();
  ASSERT_TRUE(RunUntilPoints(1));
  ASSERT_TRUE(sensor.inMode);
  // Left in the middle of a level read: the exit waits for its end.
  ASSERT_TRUE(loop.RunUntil([&] { return sensor.Link() == LinkState::Busy; }, 5000));
  run.Leave();
  run.Leave();
  EXPECT_EQ(front.modeToEnd, 1);
  EXPECT_EQ(run.Phase(), RunPhase::Ended);
  ASSERT_TRUE(loop.RunUntil([&] { return !front.exit.Running(); }, 10000));
  EXPECT_EQ(front.exitOutcome, CalibrationModeExit::Outcome::Left);
  EXPECT_FALSE(sensor.inMode);
  const std::vector<int> tail(sensor.sent.end() - 2, sensor.sent.end());
  EXPECT_EQ(tail, (std::vector<int>{static_cast<int>(CmdEndCalibration), CmdGetAll}));
  // No level read after the leave.
  const size_t sentAfter = sensor.sent.size();
  loop.RunFor(20000);
  EXPECT_EQ(sensor.sent.size(), sentAfter);
}

TEST_F(CalibrationRunTest, AFailedSwitchBackIsReportedWithItsReason) {
  const struct {
    const char* name;
    bool refuses, omitsFlag;
    const char* failure;
  } cases[] = {
      {"refused", true, false, "датчик остался в режиме тарировки (TT = 1)"},
      {"flag unread", false, true, "датчик не сообщил, вышел ли он из режима тарировки (TT не прочитан)"},
  };
  for (const auto& c : cases) {
    ScriptedSensor link(loop);
    RecordingFrontEnd owner(link);
    link.refusesEnd = c.refuses;
    link.omitsFlag = c.omitsFlag;
    link.inMode = true;
    owner.exit.ModeEntered();
    owner.exit.Request();
    CalibrationModeExit::Outcome outcome = owner.exit.Advance();
    link.notice = [&](bool) {
      if (outcome == CalibrationModeExit::Outcome::Nothing) outcome = owner.exit.Advance();
    };
    loop.RunFor(5000);
    EXPECT_EQ(outcome, CalibrationModeExit::Outcome::Failed) << c.name;
    EXPECT_EQ(owner.exit.CurrentStage(), CalibrationModeExit::Stage::Failed) << c.name;
    EXPECT_EQ(owner.exit.Failure(), c.failure) << c.name;
    link.notice = nullptr;
  }
}

TEST_F(CalibrationRunTest, AnExitCutByALostLinkStartsAgainWhenTheLinkIsBack) {
  Begin();
  ASSERT_TRUE(RunUntilPoints(1));
  ASSERT_TRUE(loop.RunUntil([&] { return sensor.Link() == LinkState::Ready; }, 5000));
  run.Leave();
  ASSERT_EQ(sensor.sent.back(), static_cast<int>(CmdEndCalibration));
  sensor.SetLink(LinkState::Lost);  // the switch-back's answer is lost with the link
  loop.RunFor(20000);
  EXPECT_EQ(front.exit.CurrentStage(), CalibrationModeExit::Stage::Pending);
  sensor.SetLink(LinkState::Ready);
  ASSERT_TRUE(loop.RunUntil([&] { return !front.exit.Running(); }, 10000));
  EXPECT_EQ(front.exitOutcome, CalibrationModeExit::Outcome::Left);
  EXPECT_EQ(sensor.Count(static_cast<int>(CmdEndCalibration)), 2);
}

TEST_F(CalibrationRunTest, APointThatCannotBeStoredIsSaid) {
  Begin(dir.Path() + "no-such-folder/session.json");
  ASSERT_TRUE(RunUntilPoints(1));
  ASSERT_EQ(front.saveErrors.size(), 1u);
  EXPECT_FALSE(front.saveErrors[0].empty());
}

TEST(SensorRangeTop, FollowsTheRangeSetting) {
  SensorParameters data;
  data.BuildValueList();
  EXPECT_EQ(SensorRangeTop(data), 4095);  // not read yet
  data.Value(kParamWmRng)->SetInt(0);
  EXPECT_EQ(SensorRangeTop(data), 1023);
  data.Value(kParamWmRng)->SetInt(1);
  EXPECT_EQ(SensorRangeTop(data), 4095);
}

}  // namespace
}  // namespace zentrel::tank
