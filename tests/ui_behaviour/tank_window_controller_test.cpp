// The tank calibration window's flow without a toolkit: the real state machine on the simulated
// tracker and tank, in virtual time, with a recording view in place of the window.
#include "ui/behaviour/tank_window_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>

#include "foundation/file.h"
#include "sensor_control/sensor_notice.h"
#include "sensor_data/sensor_parameters.h"
#include "tank/session_store.h"
#include "tests/support/sensor_harness.h"

namespace zentrel {
namespace {

class RecordingTankView : public ITankWindowView {
public:
  void SetText(int id, const std::string& text) override {
    texts[id] = text;
    if (id == kIdTankStatus) statuses.push_back(text);
  }
  std::string Text(int id) const override {
    auto it = texts.find(id);
    return it == texts.end() ? std::string() : it->second;
  }
  void SetEnabled(int id, bool e) override { enabled[id] = e; }
  void SetVisible(int id, bool v) override { visible[id] = v; }
  void ShowPoints(const std::vector<std::string>& r, std::optional<size_t> s) override {
    rows = r;
    selected = s;
  }
  void ShowChecks(const std::vector<std::string>& c) override { checks = c; }
  void ShowCharts(const TankChartData& d) override { chart = d; }
  void CaptureCue() override { ++cues; }
  void Inform(const std::string& text) override { informed.push_back(text); }
  void InformDone(const std::string& text) override {
    informed.push_back(text);
    done.push_back(text);
  }
  std::string AskTableFileName(const std::string& proposed, size_t& type, std::string& shown) override {
    proposedName = proposed;
    type = exportType;
    shown = exportPath;
    return exportPath;
  }
  bool AskCertificateFields(tank::TankIdentity& identity) override {
    fieldsShown.push_back(identity);
    if (!fieldsTyped) return false;
    identity = *fieldsTyped;
    return true;
  }
  std::string AskDocumentFileName(const std::string& proposed, std::string& shown) override {
    proposedDocument = proposed;
    shown = documentPath;
    return documentPath;
  }
  void OfferToOpen(const std::string& text, std::function<void()> open) override {
    offers.push_back(text);
    openOffered = std::move(open);
  }

  bool Has(const std::string& status) const {
    return std::find(statuses.begin(), statuses.end(), status) != statuses.end();
  }
  bool AnyStartingWith(const std::string& prefix) const {
    return std::any_of(statuses.begin(), statuses.end(), [&](const std::string& s) { return s.rfind(prefix, 0) == 0; });
  }

  std::map<int, std::string> texts;
  std::map<int, bool> enabled, visible;
  std::vector<std::string> statuses, rows, checks, informed;
  std::vector<std::string> done;  // the successes among informed
  std::optional<size_t> selected;
  TankChartData chart;
  int cues = 0;
  std::string proposedName, exportPath;
  size_t exportType = 0;
  // The certificate: the fields as the dialog showed them, what is typed (none: cancelled), the
  // file chosen (empty: cancelled), the offers made and the last offer's action.
  std::vector<tank::TankIdentity> fieldsShown;
  std::optional<tank::TankIdentity> fieldsTyped;
  std::string proposedDocument, documentPath;
  std::vector<std::string> offers;
  std::function<void()> openOffered;
};

// Hands the state machine's notices to the controller, as the main window does.
class NoticeForwarder : public IEventTarget {
public:
  void OnMessage(uint32_t, uintptr_t wParam, intptr_t) override {
    if (controller) controller->OnNotice(static_cast<uint32_t>(wParam));
  }
  void OnTimerExpired(uint32_t) override {}
  TankWindowController* controller = nullptr;
};

constexpr double kVolume = 600;
constexpr double kPortion = 30;

class TankWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    h.options.sensor.id = "E123456";
    h.options.sensor.tank.enabled = true;
    h.options.sensor.tank.volume = kVolume;
    h.Start();
    ASSERT_TRUE(h.RunUntilState(CSensor::Ready));
    backend = MakeSensorBackend(h.sensor);
    forwardWindow = h.loop.CreateEventWindow(&forwarder);
    backend->SetOwner(forwardWindow, SensorNoticeMessage());
    // Every command the window makes the state machine send, by kind.
    h.sensor->SetStateObserver([this](int32_t s) {
      if (s == CSensor::SendSensorCommand) sent.push_back(h.sensor->CommandKind());
    });
  }
  void TearDown() override {
    controller.reset();
    h.loop.DestroyEventWindow(forwardWindow);
  }

  void Open() {
    controller = std::make_unique<TankWindowController>(*backend, view, TankWindowOptions{"E123456", {}, [] { return 1700000000; }, {}, {}});
    forwarder.controller = controller.get();
    controller->Start();
  }
  void Begin() {
    Open();
    view.texts[kIdTankPortion] = "30";
    view.texts[kIdTankVolume] = "600";
    controller->OnBegin();
  }
  // Runs until the session has `count` points or `limitMs` passed.
  bool RunUntilPoints(size_t count, int64_t limitMs = 120000) {
    return h.loop.RunUntil([&] { return controller->Session() && controller->Session()->Points().size() >= count; }, limitMs);
  }
  void Pour(double litres) { h.tracker->Sensor().Pour(litres); }

  testing::SensorHarness h;
  std::unique_ptr<ISensorBackend> backend;
  NoticeForwarder forwarder;
  EventHandle forwardWindow = 0;
  RecordingTankView view;
  std::unique_ptr<TankWindowController> controller;
  std::vector<int32_t> sent;
};

TEST_F(TankWindowTest, EveryPortionIsCapturedByItselfAndOnlyTheModeAndLevelReadsAreSent) {
  Begin();
  ASSERT_EQ(controller->Phase(), TankPhase::Starting);
  ASSERT_TRUE(RunUntilPoints(1));
  EXPECT_EQ(controller->Phase(), TankPhase::Running);
  for (int portion = 1; portion < 10; ++portion) {
    h.loop.RunFor(5000);  // the technician picks up the can
    Pour(kPortion);
    ASSERT_TRUE(RunUntilPoints(static_cast<size_t>(portion) + 1)) << "portion " << portion;
  }
  const auto& points = controller->Session()->Points();
  ASSERT_EQ(points.size(), 10u);
  EXPECT_EQ(view.cues, 10);
  for (size_t i = 0; i < points.size(); ++i) {
    EXPECT_FALSE(points[i].manual) << i;
    EXPECT_DOUBLE_EQ(points[i].litres, kPortion * static_cast<double>(i));
    if (i > 0) {
      EXPECT_GT(points[i].level, points[i - 1].level) << i;
    }
  }
  EXPECT_TRUE(view.Has("Долейте 30 л"));
  EXPECT_TRUE(view.AnyStartingWith("Уровень успокаивается: "));
  EXPECT_TRUE(view.AnyStartingWith("Точка 10 записана: 270 л — "));
  ASSERT_EQ(view.rows.size(), 10u);
  EXPECT_EQ(view.rows[9].rfind("10   270 л — ", 0), 0u) << view.rows[9];
  EXPECT_EQ(view.chart.captured.size(), 10u);
  EXPECT_EQ(view.chart.curve.size(), 10u);
  EXPECT_GT(view.chart.trace.size(), 10u);
  // The calibration mode once, then nothing but level reads.
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.front(), CmdGetLog);
  EXPECT_EQ(std::count(sent.begin(), sent.end(), CmdGetLog), 1);
  EXPECT_EQ(std::count(sent.begin(), sent.end(), CmdGetData), static_cast<long>(sent.size()) - 1);
  // Stored after every point.
  auto stored = tank::LoadSession(controller->SessionPath());
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->points.size(), 10u);
}

TEST_F(TankWindowTest, PollsAtTheChosenPeriod) {
  Open();
  view.texts[kIdTankPortion] = "30";
  view.texts[kIdTankPoll] = "5";
  view.texts[kIdTankSeconds] = "15";
  controller->OnBegin();
  ASSERT_TRUE(h.loop.RunUntil([&] { return controller->Phase() == TankPhase::Running; }, 10000));
  sent.clear();
  h.loop.RunFor(60000);
  // 12 reads a minute at 5 s (one either way for where the minute starts).
  const long reads = std::count(sent.begin(), sent.end(), CmdGetData);
  EXPECT_GE(reads, 11);
  EXPECT_LE(reads, 13);
}

TEST_F(TankWindowTest, SpaceCapturesNowEnterSendsNothing) {
  Begin();
  ASSERT_TRUE(RunUntilPoints(1));
  h.loop.RunFor(3000);
  const size_t sentBefore = sent.size();
  EXPECT_TRUE(controller->OnKey(kKeyEnterPressed, false));
  EXPECT_EQ(sent.size(), sentBefore);
  EXPECT_EQ(controller->Session()->Points().size(), 1u);
  // Space in the litres edit types a space; elsewhere it captures.
  EXPECT_FALSE(controller->OnKey(kKeySpacePressed, true));
  EXPECT_EQ(controller->Session()->Points().size(), 1u);
  EXPECT_TRUE(controller->OnKey(kKeySpacePressed, false));
  ASSERT_EQ(controller->Session()->Points().size(), 2u);
  EXPECT_TRUE(controller->Session()->Points()[1].manual);
  EXPECT_EQ(sent.size(), sentBefore);
  EXPECT_EQ(view.rows.back().find("(вручную)") != std::string::npos, true);
}

TEST_F(TankWindowTest, CorrectDeleteAndRedoAreStoredAtOnce) {
  Begin();
  ASSERT_TRUE(RunUntilPoints(1));
  for (int portion = 1; portion < 3; ++portion) {
    Pour(kPortion);
    ASSERT_TRUE(RunUntilPoints(static_cast<size_t>(portion) + 1));
  }
  controller->OnPointSelected(1);
  EXPECT_EQ(view.texts[kIdTankPointLitres], "30");
  EXPECT_TRUE(view.enabled[kIdTankCorrect]);
  view.texts[kIdTankPointLitres] = "28,5";
  controller->OnCorrectLitres();
  EXPECT_EQ(tank::LoadSession(controller->SessionPath())->points[1].litres, 28.5);
  view.texts[kIdTankPointLitres] = "много";
  controller->OnCorrectLitres();
  EXPECT_EQ(view.informed.back(), "Литры точки — число не меньше нуля");
  EXPECT_EQ(controller->Session()->Points()[1].litres, 28.5);

  controller->OnDeleteLast();
  EXPECT_EQ(tank::LoadSession(controller->SessionPath())->points.size(), 2u);
  // The deleted level is not taken again: the next point needs a new pour.
  h.loop.RunFor(30000);
  EXPECT_EQ(controller->Session()->Points().size(), 2u);
  Pour(kPortion);
  ASSERT_TRUE(RunUntilPoints(3));
  // Redo takes the same level again once it is steady.
  controller->OnRedoLast();
  EXPECT_EQ(tank::LoadSession(controller->SessionPath())->points.size(), 2u);
  ASSERT_TRUE(RunUntilPoints(3, 30000));
}

TEST_F(TankWindowTest, AClosedWindowsSessionIsResumedOnTheSameSensor) {
  Begin();
  ASSERT_TRUE(RunUntilPoints(1));
  Pour(kPortion);
  ASSERT_TRUE(RunUntilPoints(2));
  const std::string path = controller->SessionPath();
  controller->OnClose();
  controller.reset();
  forwarder.controller = nullptr;

  view = RecordingTankView();
  Open();
  EXPECT_TRUE(view.enabled[kIdTankResume]);
  EXPECT_NE(view.texts[kIdTankSessionPath].find("E123456-"), std::string::npos);
  controller->OnResume();
  EXPECT_EQ(controller->SessionPath(), path);
  EXPECT_EQ(view.texts[kIdTankPortion], "30");
  ASSERT_EQ(controller->Session()->Points().size(), 2u);
  Pour(kPortion);
  ASSERT_TRUE(RunUntilPoints(3));
  EXPECT_DOUBLE_EQ(controller->Session()->Points()[2].litres, 60);
  EXPECT_EQ(tank::LoadSession(path)->points.size(), 3u);
}

TEST_F(TankWindowTest, ASessionOfAnotherSensorIsNotResumed) {
  tank::SessionParams p;
  p.sensorId = "E999999";
  // Stored under this sensor's name, but written for another one.
  const std::string path = tank::DefaultSessionPath("E123456", 1600000000);
  ASSERT_TRUE(tank::EnsureSessionFolder(path));
  ASSERT_TRUE(tank::SaveSession(path, tank::TankSession(p)));
  Open();
  controller->OnResume();
  EXPECT_EQ(controller->Phase(), TankPhase::Setup);
  ASSERT_FALSE(view.informed.empty());
  EXPECT_NE(view.informed.back().find("E999999"), std::string::npos);
  EXPECT_TRUE(sent.empty());
}

TEST_F(TankWindowTest, ALinkThatEndsEndsTheSessionAndKeepsItsPoints) {
  Begin();
  ASSERT_TRUE(RunUntilPoints(1));
  h.sensor->Stop();
  ASSERT_TRUE(h.loop.RunUntil([&] { return controller->Phase() == TankPhase::Ended; }, 60000));
  EXPECT_FALSE(view.enabled[kIdTankCapture]);
  EXPECT_EQ(view.texts[kIdTankStatus], "Связь завершена. Точек сохранено: 1");
  EXPECT_EQ(tank::LoadSession(controller->SessionPath())->points.size(), 1u);
}

TEST_F(TankWindowTest, AfterALostLinkComesBackTheModeIsSentAgainAndCapturingGoesOn) {
  Begin();
  ASSERT_TRUE(RunUntilPoints(1));
  Pour(kPortion);
  ASSERT_TRUE(RunUntilPoints(2));
  h.connection->Break();
  ASSERT_TRUE(h.RunUntilState(CSensor::WaitLink, 10000));
  h.loop.RunFor(1500);
  EXPECT_EQ(view.texts[kIdTankStatus], "Нет связи с датчиком — точки сохранены");
  EXPECT_FALSE(view.enabled[kIdTankCapture]);
  EXPECT_TRUE(controller->OnKey(kKeySpacePressed, false));  // swallowed, but the reading is stale
  EXPECT_EQ(controller->Session()->Points().size(), 2u);
  ASSERT_TRUE(h.RunUntilState(CSensor::Ready));
  ASSERT_TRUE(h.loop.RunUntil([&] { return std::count(sent.begin(), sent.end(), CmdGetLog) == 2; }, 10000));
  Pour(kPortion);
  ASSERT_TRUE(RunUntilPoints(3));
  EXPECT_EQ(controller->Phase(), TankPhase::Running);
  EXPECT_DOUBLE_EQ(controller->Session()->Points()[2].litres, 60);
}

// A sensor that stops answering while the link seems to stand (each unanswered read has its own
// 30-s time-out): the window says so, pauses capturing, leaves a gap in the chart, and goes on.
TEST_F(TankWindowTest, AnOutageIsShownAsAGapAndCapturingPausesUntilTheSensorIsBack) {
  Begin();
  ASSERT_TRUE(RunUntilPoints(1));
  h.loop.RunFor(4000);
  h.tracker->SetSensorSilent(true);
  ASSERT_TRUE(h.loop.RunUntil([&] { return view.texts[kIdTankStatus] == "Нет связи с датчиком — точки сохранены"; }, 20000));
  EXPECT_FALSE(view.enabled[kIdTankCapture]);
  EXPECT_TRUE(controller->OnKey(kKeySpacePressed, false));
  EXPECT_EQ(controller->Session()->Points().size(), 1u);
  h.loop.RunFor(20000);
  EXPECT_EQ(view.texts[kIdTankStatus], "Нет связи с датчиком — точки сохранены");
  h.tracker->SetSensorSilent(false);
  ASSERT_TRUE(h.loop.RunUntil([&] { return view.enabled[kIdTankCapture]; }, 60000));
  EXPECT_EQ(view.texts[kIdTankStatus], "Долейте 30 л");
  ASSERT_EQ(view.chart.traceBreaks.size(), 1u);
  const size_t at = view.chart.traceBreaks[0];
  ASSERT_GT(at, 0u);
  EXPECT_GT(view.chart.trace[at].first - view.chart.trace[at - 1].first, 25.0);
  const auto stretches = TraceStretches(view.chart);
  ASSERT_EQ(stretches.size(), 2u);
  EXPECT_EQ(stretches[0].size() + stretches[1].size(), view.chart.trace.size());
  Pour(kPortion);
  ASSERT_TRUE(RunUntilPoints(2));
  EXPECT_DOUBLE_EQ(controller->Session()->Points()[1].litres, 30);
}

TEST_F(TankWindowTest, ALostLinkLeavesAGapToo) {
  Begin();
  ASSERT_TRUE(RunUntilPoints(1));
  h.connection->Break();
  ASSERT_TRUE(h.RunUntilState(CSensor::WaitLink, 10000));
  const size_t before = view.chart.trace.size();
  ASSERT_TRUE(h.RunUntilState(CSensor::Ready));
  ASSERT_TRUE(h.loop.RunUntil([&] { return view.chart.trace.size() > before + 1; }, 30000));
  ASSERT_EQ(view.chart.traceBreaks, std::vector<size_t>{before});
  // The readings on either side are further apart than a poll period: the gap is the outage.
  EXPECT_GT(view.chart.trace[before].first - view.chart.trace[before - 1].first, 2.5);
}

TEST_F(TankWindowTest, ExportWritesTheChosenType) {
  Begin();
  ASSERT_TRUE(RunUntilPoints(1));
  Pour(kPortion);
  ASSERT_TRUE(RunUntilPoints(2));
  view.exportPath = h.Dir() + "/tank.json";
  view.exportType = 3;  // Navixy
  controller->OnExport();
  EXPECT_EQ(view.proposedName, "tank-E123456.csv");
  ASSERT_FALSE(view.informed.empty());
  EXPECT_EQ(view.informed.back(), "Таблица сохранена: " + view.exportPath);
  EXPECT_EQ(view.done, std::vector<std::string>{view.informed.back()});  // the information icon
  auto text = ReadFileBytes(view.exportPath);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->rfind("[", 0), 0u) << *text;
  EXPECT_NE(text->find("{\"in\":"), std::string::npos) << *text;

}

TEST_F(TankWindowTest, DemoPourIsOfferedOnlyInTheDemoAndPoursAPortion) {
  Open();
  EXPECT_FALSE(view.visible[kIdTankDemoPour]);
  controller.reset();
  std::vector<double> poured;
  controller = std::make_unique<TankWindowController>(
      *backend, view, TankWindowOptions{"E123456", [&](double l) { poured.push_back(l); }, [] { return 1700000100; }, {}, {}});
  forwarder.controller = controller.get();
  controller->Start();
  view.texts[kIdTankPortion] = "25";
  controller->OnBegin();
  EXPECT_TRUE(view.visible[kIdTankDemoPour]);
  EXPECT_TRUE(view.enabled[kIdTankDemoPour]);
  controller->OnDemoPour();
  EXPECT_EQ(poured, std::vector<double>{25});
}

// A session stored earlier for another sensor than the one linked now; its third point is lower
// than the second, which the checks name.
StoredTankSession StoredOf(const std::string& path) {
  tank::SessionParams p;
  p.sensorId = "E777777";
  p.portion = 25;
  const std::vector<tank::CapturedPoint> points = {{400, 0, 1000, false}, {700, 25, 61000, false}, {690, 50, 121000, true}};
  EXPECT_TRUE(tank::SaveSession(path, tank::TankSession(p, points)));
  std::string message;
  std::optional<StoredTankSession> stored = ReadStoredTankSession(path, path, message);
  EXPECT_TRUE(stored) << message;
  return stored.value_or(StoredTankSession{});
}

TEST_F(TankWindowTest, AStoredSessionIsShownCorrectedAndExportedWithoutTouchingTheSensor) {
  const std::string path = h.Dir() + "/stored.json";
  std::vector<double> poured;
  controller = std::make_unique<TankWindowController>(
      *backend, view,
      TankWindowOptions{"E123456", [&](double l) { poured.push_back(l); }, [] { return 1700000200; }, StoredOf(path), {}});
  forwarder.controller = controller.get();
  controller->Start();
  EXPECT_EQ(controller->Phase(), TankPhase::Stored);
  EXPECT_EQ(controller->SessionPath(), path);
  EXPECT_EQ(view.texts[kIdTankStatus], "Сохранённая тарировка: просмотр без датчика");
  EXPECT_EQ(view.texts[kIdTankPortion], "25");
  EXPECT_NE(view.texts[kIdTankSessionPath].find("E777777"), std::string::npos) << view.texts[kIdTankSessionPath];
  ASSERT_EQ(view.rows.size(), 3u);
  EXPECT_EQ(view.rows[2].rfind("3   50 л — ", 0), 0u) << view.rows[2];
  EXPECT_FALSE(view.checks.empty());
  EXPECT_EQ(view.chart.curve.size(), 3u);
  EXPECT_EQ(view.chart.captured.size(), 3u);
  for (int id : {kIdTankBegin, kIdTankResume, kIdTankPortion, kIdTankCapture, kIdTankDelete, kIdTankRedo, kIdTankDemoPour})
    EXPECT_FALSE(view.enabled[id]) << id;
  EXPECT_TRUE(view.enabled[kIdTankExport]);

  // The sensor linked now is ready, but no key, button or minute of time reaches it.
  EXPECT_FALSE(controller->OnKey(kKeySpacePressed, false));
  controller->OnCapture();
  controller->OnDeleteLast();
  controller->OnRedoLast();
  controller->OnBegin();
  controller->OnResume();
  controller->OnDemoPour();
  h.loop.RunFor(60000);
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(poured.empty());
  EXPECT_EQ(controller->Session()->Points().size(), 3u);
  EXPECT_EQ(view.texts[kIdTankStatus], "Сохранённая тарировка: просмотр без датчика");

  controller->OnPointSelected(1);
  EXPECT_TRUE(view.enabled[kIdTankCorrect]);
  view.texts[kIdTankPointLitres] = "24,5";
  controller->OnCorrectLitres();
  const auto reread = tank::LoadSession(path);
  ASSERT_TRUE(reread);
  EXPECT_EQ(reread->points[1].litres, 24.5);
  EXPECT_EQ(reread->params.sensorId, "E777777");

  view.exportPath = h.Dir() + "/stored.csv";
  view.exportType = 0;
  controller->OnExport();
  EXPECT_EQ(view.proposedName, "tank-E777777.csv");
  const auto csv = ReadFileBytes(view.exportPath);
  ASSERT_TRUE(csv);
  EXPECT_NE(csv->find("700,24.5"), std::string::npos) << *csv;
  // Only viewed since the correction: closing writes nothing, so a file moved away stays away.
  ASSERT_TRUE(std::filesystem::remove(path));
  controller->OnClose();
  EXPECT_FALSE(PathExists(path));
  EXPECT_TRUE(sent.empty());
}

// ---- the certificate --------------------------------------------------------------------------

class TankCertificateTest : public TankWindowTest {
protected:
  // The stored session of StoredOf, its certificate opened through `opened`; noon UTC, so the
  // date in the proposed name is one in every usual zone.
  void OpenStored() {
    sessionPath = h.Dir() + "/stored.json";
    controller = std::make_unique<TankWindowController>(
        *backend, view, TankWindowOptions{"E123456", {}, [] { return 1700049600; }, StoredOf(sessionPath), {}});
    controller->SetDocumentOpener([this](const std::string& path) {
      opened.push_back(path);
      return opens;
    });
    forwarder.controller = controller.get();
    controller->Start();
  }
  static tank::TankIdentity Typed() { return {"А123ВС 77", "левый", "Петров П. П.", "ООО \"Рога & <копыта>\"", "", ""}; }

  std::string sessionPath;
  std::vector<std::string> opened;
  bool opens = true;
};

TEST_F(TankCertificateTest, IsWrittenWithTheFieldsKeptInTheSessionAndOffersToOpenIt) {
  OpenStored();
  EXPECT_TRUE(view.enabled[kIdTankCertificate]);
  view.fieldsTyped = Typed();
  view.documentPath = h.Dir() + "/akt.html";
  controller->OnCertificate();
  ASSERT_EQ(view.fieldsShown.size(), 1u);
  EXPECT_EQ(view.fieldsShown[0].vehicle, "");  // the session had none yet
  EXPECT_EQ(view.proposedDocument, "akt-А123ВС-77-2023-11-15.html");
  const auto html = ReadFileBytes(view.documentPath);
  ASSERT_TRUE(html);
  for (const char* shown : {"А123ВС 77", "левый", "Петров П. П.", "ООО &quot;Рога &amp; &lt;копыта&gt;&quot;", "E777777"})
    EXPECT_NE(html->find(shown), std::string::npos) << shown;
  EXPECT_EQ(html->find("<копыта>"), std::string::npos);
  ASSERT_EQ(view.offers, std::vector<std::string>{"Акт тарировки сохранён: " + view.documentPath});
  EXPECT_TRUE(opened.empty());  // only when the button is pressed
  view.openOffered();
  EXPECT_EQ(opened, std::vector<std::string>{view.documentPath});
  EXPECT_TRUE(view.informed.empty());

  const auto reread = tank::LoadSession(sessionPath);
  ASSERT_TRUE(reread);
  EXPECT_EQ(reread->params.identity.vehicle, "А123ВС 77");
  EXPECT_EQ(reread->params.identity.customer, Typed().customer);
  // The next certificate starts from what was typed.
  view.fieldsTyped.reset();
  controller->OnCertificate();
  ASSERT_EQ(view.fieldsShown.size(), 2u);
  EXPECT_EQ(view.fieldsShown[1].technician, "Петров П. П.");
  EXPECT_TRUE(sent.empty());
}

TEST_F(TankCertificateTest, ABrowserThatDoesNotStartIsSaidWithThePath) {
  OpenStored();
  opens = false;
  view.fieldsTyped = Typed();
  view.documentPath = h.Dir() + "/akt.html";
  controller->OnCertificate();
  ASSERT_TRUE(view.openOffered);
  view.openOffered();
  ASSERT_EQ(view.informed.size(), 1u);
  EXPECT_NE(view.informed[0].find(view.documentPath), std::string::npos) << view.informed[0];
  EXPECT_NE(view.informed[0].find("браузере"), std::string::npos) << view.informed[0];
}

TEST_F(TankCertificateTest, CancelAtEitherQuestionWritesNothing) {
  OpenStored();
  view.documentPath = h.Dir() + "/akt.html";
  controller->OnCertificate();  // the fields dialog cancelled
  EXPECT_TRUE(view.proposedDocument.empty());
  view.fieldsTyped = Typed();
  view.documentPath.clear();  // the file dialog cancelled
  controller->OnCertificate();
  EXPECT_FALSE(view.proposedDocument.empty());
  EXPECT_FALSE(PathExists(h.Dir() + "/akt.html"));
  EXPECT_TRUE(view.offers.empty());
  EXPECT_TRUE(view.informed.empty());
  const auto reread = tank::LoadSession(sessionPath);
  ASSERT_TRUE(reread);
  EXPECT_EQ(reread->params.identity.vehicle, "");  // kept only with a certificate written
}

TEST_F(TankCertificateTest, AFileThatCannotBeWrittenIsSaidWithItsPath) {
  OpenStored();
  view.fieldsTyped = Typed();
  view.documentPath = h.Dir() + "/no-such-folder/akt.html";
  controller->OnCertificate();
  EXPECT_TRUE(view.offers.empty());
  ASSERT_EQ(view.informed.size(), 1u);
  EXPECT_EQ(view.informed[0], "Акт тарировки не сохранён: не удалось записать файл " + view.documentPath);
}

TEST_F(TankCertificateTest, ALiveSessionNamesTheLinkedSensorsSerialAndIsRefusedBeforeTwoPoints) {
  view.fieldsTyped = Typed();
  view.documentPath = h.Dir() + "/live.html";
  Begin();
  ASSERT_TRUE(RunUntilPoints(1));
  EXPECT_FALSE(view.enabled[kIdTankCertificate]);
  controller->OnCertificate();
  EXPECT_TRUE(view.fieldsShown.empty());
  Pour(kPortion);
  ASSERT_TRUE(RunUntilPoints(2));
  EXPECT_TRUE(view.enabled[kIdTankCertificate]);
  controller->OnCertificate();
  const auto html = ReadFileBytes(view.documentPath);
  ASSERT_TRUE(html);
  const auto stored = tank::LoadSession(controller->SessionPath());
  ASSERT_TRUE(stored);
  EXPECT_FALSE(stored->params.identity.sensorSerial.empty());
  EXPECT_NE(html->find(stored->params.identity.sensorSerial), std::string::npos);
  EXPECT_EQ(stored->params.identity.vehicle, "А123ВС 77");
}

TEST_F(TankWindowTest, ADamagedOrForeignFileIsRefusedWithTheReason) {
  const struct {
    const char* name;
    std::optional<std::string> bytes;  // none: the file is not there
    const char* why;
  } cases[] = {
      {"missing", std::nullopt, "файл не читается"},
      {"binary", std::string("\x89PNG\r\n\x1a\n\0\0", 10), "файл повреждён или это не файл тарировки"},
      {"truncated", std::string("{\"format\": \"zentrel-tank-session\", \"version\": 1, \"points\": [{\"level\": 4"),
       "файл обрезан: запись прервана, файл повреждён"},
      {"foreign", std::string("{\"format\": \"something-else\", \"version\": 1}"), "это не файл тарировки"},
      {"newer", std::string("{\"format\": \"zentrel-tank-session\", \"version\": 7, \"portion\": 20, \"points\": []}"),
       "файл записан другой версией программы"},
      {"pointless",
       std::string("{\"format\": \"zentrel-tank-session\", \"version\": 1, \"portion\": 20, \"points\": [{\"level\": 4}]}"),
       "файл повреждён"},
  };
  for (const auto& c : cases) {
    const std::string path = h.Dir() + "/" + c.name + ".json";
    if (c.bytes) {
      ASSERT_TRUE(WriteFileAtomically(path, *c.bytes, 0600)) << c.name;
    }
    std::string message;
    EXPECT_FALSE(ReadStoredTankSession(path, "shown " + std::string(c.name), message)) << c.name;
    EXPECT_EQ(message, "Тарировку не удалось открыть: shown " + std::string(c.name) + " — " + c.why) << c.name;
  }
}

}  // namespace
}  // namespace zentrel
