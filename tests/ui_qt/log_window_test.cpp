// The log window: filled from a log downloaded from the simulated tracker in this process, saved
// in every form, saved files opened again, a log accepted in part, gaps in the line, zoom, pan
// and the read-out; and the main window's menu item, offer and open request that lead to it.
#include <gtest/gtest.h>

#include <QChart>
#include <QCategoryAxis>
#include <QDateTimeAxis>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "apps/zentrel-tool/demo_tracker.h"
#include "foundation/message_loop.h"
#include "foundation/text_codec.h"
#include "sensor_control/kept_logs.h"
#include "sensor_control/sensor.h"
#include "sensor_control/settings.h"
#include "sensor_data/log_csv.h"
#include "sensor_data/log_export.h"
#include "ui/qt/log_window.h"
#include "ui/qt/small_dialogs.h"
#include "tests/support/log_samples.h"
#include "ui_fakes.h"

namespace zentrel::test {
namespace {

std::string ReadFile(const QString& path) {
  std::ifstream in(path.toStdString(), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const QString& path, const std::string& bytes) {
  std::ofstream out(path.toStdString(), std::ios::binary);
  out << bytes;
}

// Same entries, and every entry at the same real time.
void ExpectSameEntries(const SensorLog& a, const SensorLog& b) {
  ASSERT_EQ(a.entries.size(), b.entries.size());
  for (size_t i = 0; i < a.entries.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(a.entries[i].time, b.entries[i].time);
    EXPECT_EQ(a.entries[i].value, b.entries[i].value);
    EXPECT_EQ(EntryRealTime(a, a.entries[i]), EntryRealTime(b, b.entries[i]));
  }
}

qsizetype PointCount(const CLogWindow& w) {
  qsizetype n = 0;
  for (QLineSeries* s : w.Segments()) n += s->count();
  return n;
}

qint64 AxisMin(const CLogWindow& w) { return w.TimeAxis()->min().toMSecsSinceEpoch(); }
qint64 AxisMax(const CLogWindow& w) { return w.TimeAxis()->max().toMSecsSinceEpoch(); }

// ---- against the simulated tracker ----------------------------------------------------------

class LogSession : public ::testing::Test {
protected:
  void SetUp() override {
    Settings& s = AppSettings();
    s.ResetToDefaults();
    s.mode = kModeSerial;
    s.sensorId = "E123456";
    s.sensorType = kSensorFuel;
    demo.Options().sensor.logBlocks = 48;
  }
  void Connect() {
    TRef<CSensor> sensor(new CSensor);
    sensor->SetConnectionFactory(demo.Factory());
    machine = sensor.Get();
    dlg = std::make_unique<CPradexDlg>(MakeSensorBackend(sensor), [] { return std::string("SIM"); });
    dlg->Create();
    dlg->ItemAs<QPushButton>(kIdConnect)->click();
    ASSERT_TRUE(loop.RunUntil([&] { return machine->State() == CSensor::Ready; }, 3'600'000));
    loop.RunUntilIdle();
  }
  void Download(const char* blocks) {
    prompts.onDialog = [blocks](QDialog& d) {
      auto& req = static_cast<CLogReqDlg&>(d);
      req.ItemAs<QLineEdit>(1250)->setText(blocks);
      req.accept();
      return req.result();
    };
    dlg->OnActionsMenu(6);
    ASSERT_EQ(machine->State(), CSensor::ReadSensorLog);
    ASSERT_TRUE(loop.RunUntil([&] { return machine->State() == CSensor::Ready; }, 3'600'000));
    loop.RunUntilIdle();
  }
  void TearDown() override { dlg.reset(); }

  TManualClock clock;
  TMessageLoop loop{&clock};
  TMessageLoop::Scope scope{loop};
  FakePrompts prompts;
  CDemoTracker demo{false};
  CSensor* machine = nullptr;
  std::unique_ptr<CPradexDlg> dlg;
  QTemporaryDir files;
};

TEST_F(LogSession, TheOfferAfterADownloadShowsTheLogAndItSavesInEveryForm) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  EXPECT_FALSE(dlg->ViewLogItem()->isEnabled());
  EXPECT_TRUE(dlg->OpenLogItem()->isEnabled());
  prompts.takeOffer = true;
  ASSERT_NO_FATAL_FAILURE(Download("24"));
  const SensorLog& log = machine->Data().log;
  ASSERT_EQ(machine->Data().logValidity, kLogValid);
  ASSERT_EQ(log.entries.size(), 720u);
  ASSERT_EQ(prompts.offers, QStringList{QStringLiteral("Просмотреть лог...")});
  EXPECT_TRUE(dlg->ViewLogItem()->isEnabled());

  CLogWindow* w = dlg->LastLogWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  // The table: the entries in the log's order.
  QAbstractItemModel* model = w->Table()->model();
  ASSERT_EQ(model->rowCount(), 720);
  EXPECT_EQ(model->columnCount(), 3);
  for (int row : {0, 359, 719}) {
    const LogEntry& e = log.entries[static_cast<size_t>(row)];
    EXPECT_EQ(model->index(row, 1).data().toString(), QString::number(e.time));
    EXPECT_EQ(model->index(row, 2).data().toString(), QString::number(e.value));
    const QDateTime real = QDateTime::fromString(model->index(row, 0).data().toString(), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    EXPECT_EQ(real.toSecsSinceEpoch(), kTimeBaseUnixSeconds + EntryRealTime(log, e));
  }
  // Local time, and the zone named on the column and the axis.
  const QString timeTitle = model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString();
  EXPECT_TRUE(timeTitle.startsWith(QStringLiteral("Время (UTC"))) << timeTitle.toStdString();
  EXPECT_EQ(w->TimeLabels()->titleText(), timeTitle);
  // The chart: one unbroken line, oldest first.
  ASSERT_EQ(w->Segments().size(), 1u);
  QLineSeries* line = w->Segments().front();
  ASSERT_EQ(line->count(), 720);
  EXPECT_EQ(line->at(0), QPointF(CLogWindow::AxisTime(EntryRealTime(log, log.entries.back())), log.entries.back().value));
  EXPECT_EQ(line->at(719), QPointF(CLogWindow::AxisTime(EntryRealTime(log, log.entries.front())), log.entries.front().value));
  EXPECT_TRUE(w->SaveRawButton()->isEnabled());

  // CSV and PNG, named like the text files.
  const QString base = QString::fromUtf8(ProposedLogFileName(log, static_cast<uint32_t>(machine->Data().stationId), "E123456", false).c_str());
  prompts.saveAnswer = files.filePath("log.csv");
  ASSERT_TRUE(w->SaveCsv());
  EXPECT_EQ(ReadFile(files.filePath("log.csv")), LogCsvText(log));
  EXPECT_EQ(prompts.proposedNames.last(), base.left(base.size() - 4) + ".csv");
  // The dialog offers the form a Russian spreadsheet opens directly as a second file type.
  const QStringList csvTypes = prompts.saveFilters.last().split(QStringLiteral(";;"));
  ASSERT_EQ(csvTypes.size(), 2);
  EXPECT_EQ(csvTypes[0], QStringLiteral("CSV (*.csv)"));
  EXPECT_TRUE(csvTypes[1].startsWith(QStringLiteral("CSV для Excel"))) << csvTypes[1].toStdString();
  EXPECT_EQ(prompts.saveFolders.last(), DocumentsFolder());
  prompts.chosenFilter = 1;
  prompts.saveAnswer = files.filePath("log-ru.csv");
  ASSERT_TRUE(w->SaveCsv());
  EXPECT_EQ(ReadFile(files.filePath("log-ru.csv")), LogCsvText(log, CsvForm::Russian));
  prompts.chosenFilter = 0;
  prompts.saveAnswer = files.filePath("chart.png");
  ASSERT_TRUE(w->SavePng());
  EXPECT_EQ(prompts.proposedNames.last(), base.left(base.size() - 4) + ".png");
  // The chart under a line naming the sensor and the span.
  QImage picture(files.filePath("chart.png"));
  ASSERT_FALSE(picture.isNull());
  EXPECT_EQ(picture.width(), w->ChartView()->width());
  EXPECT_GT(picture.height(), w->ChartView()->height());
  EXPECT_EQ(picture.copy(0, picture.height() - w->ChartView()->height(), picture.width(), w->ChartView()->height()),
            w->ChartView()->grab().toImage().convertToFormat(picture.format()));
  EXPECT_EQ(ReadFile(files.filePath("chart.png")).substr(1, 3), "PNG");

  // The two text files, then both opened again: the same entries at the same times.
  prompts.saveAnswer = files.filePath("measurements.txt");
  ASSERT_TRUE(w->SaveEntries());
  EXPECT_EQ(prompts.proposedNames.last(), base);
  prompts.saveAnswer = files.filePath("raw.txt");
  ASSERT_TRUE(w->SaveRaw());
  EXPECT_TRUE(prompts.proposedNames.last().endsWith(QStringLiteral("_E123456_raw.txt")));
  EXPECT_EQ(ReadFile(files.filePath("raw.txt")), machine->Data().trackerLog);
  EXPECT_TRUE(prompts.informed.size() == 1);  // only the download's message: no failure

  for (const char* name : {"measurements.txt", "raw.txt"}) {
    SCOPED_TRACE(name);
    prompts.openAnswer = files.filePath(name);
    CLogWindow* again = dlg->OnOpenLog();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(dlg->LastLogWindow(), again);
    // The download was kept, so opening starts where it lies.
    EXPECT_EQ(prompts.openFolders.last(), QFile::decodeName(KeptLogsFolder().c_str()));
    ExpectSameEntries(again->Data().log, log);
    EXPECT_EQ(again->Data().validity, kLogValid);
    EXPECT_EQ(PointCount(*again), 720);
    EXPECT_EQ(again->Table()->model()->rowCount(), 720);
    EXPECT_EQ(again->Table()->model()->index(5, 0).data(), model->index(5, 0).data());
    // Only a raw file knows the tracker's bytes.
    EXPECT_EQ(again->SaveRawButton()->isEnabled(), std::string(name) == "raw.txt");
  }
}

TEST_F(LogSession, TheMenuItemOpensTheDownloadedLogWithoutTheOffer) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  EXPECT_EQ(dlg->OnViewLog(), nullptr);  // nothing downloaded yet
  ASSERT_NO_FATAL_FAILURE(Download("6"));
  EXPECT_EQ(dlg->LastLogWindow(), nullptr);  // the offer was declined
  ASSERT_TRUE(dlg->ViewLogItem()->isEnabled());
  dlg->ViewLogItem()->trigger();
  CLogWindow* w = dlg->LastLogWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Table()->model()->rowCount(), 180);
  // The window keeps its copy when the next download replaces the sensor's log.
  ASSERT_NO_FATAL_FAILURE(Download("2"));
  EXPECT_EQ(machine->Data().log.entries.size(), 60u);
  EXPECT_EQ(w->Data().log.entries.size(), 180u);
  EXPECT_EQ(w->Table()->model()->rowCount(), 180);
}

TEST_F(LogSession, APartlyValidLogShowsItsValidEntriesAndTheMissingHoursAsAGap) {
  demo.Options().sensor.logMode = SimLogMode::PartlyValid;
  ASSERT_NO_FATAL_FAILURE(Connect());
  prompts.takeOffer = true;
  ASSERT_NO_FATAL_FAILURE(Download("24"));
  const SensorLog& log = machine->Data().log;
  ASSERT_EQ(machine->Data().logValidity, kLogPartly);
  ASSERT_FALSE(log.entries.empty());
  ASSERT_LT(log.entries.size(), 24u * 30);
  ASSERT_EQ(prompts.offers.size(), 1);
  CLogWindow* w = dlg->LastLogWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(static_cast<size_t>(w->Table()->model()->rowCount()), log.entries.size());
  EXPECT_EQ(static_cast<size_t>(PointCount(*w)), log.entries.size());
  ExpectSameEntries(w->Data().log, log);
  // The axis reaches back over the 24 hours asked for; no line is drawn over the hours lost.
  const qint64 oldest = static_cast<qint64>(CLogWindow::AxisTime(EntryRealTime(log, log.entries.back())));
  const qint64 newest = static_cast<qint64>(CLogWindow::AxisTime(EntryRealTime(log, log.entries.front())));
  EXPECT_EQ(AxisMax(*w), newest);
  EXPECT_EQ(AxisMin(*w), newest - (24 * 3600 - 120) * 1000LL);
  const qint64 missing = oldest - AxisMin(*w);
  EXPECT_EQ(missing, static_cast<qint64>(24 * 30 - log.entries.size()) * 120 * 1000);
  for (QLineSeries* s : w->Segments())
    for (qsizetype i = 0; i < s->count(); ++i) ASSERT_GE(s->at(i).x(), oldest);
  EXPECT_TRUE(w->Summary().contains(QStringLiteral("не полностью")));
}

// ---- windows over a given log ---------------------------------------------------------------

using testing::RawLogText;

// A dialog told to start in a folder that is not there starts in the working folder instead.
TEST(LogWindow, DialogsStartInTheDocumentsFolderOrHomeWithoutOne) {
  QTemporaryDir home;
  const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
  qputenv("HOME", home.path().toUtf8());
  qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral(".config")).toUtf8());
  EXPECT_EQ(DocumentsFolder(), home.path());
  ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("Documents")));
  EXPECT_EQ(DocumentsFolder(), home.filePath(QStringLiteral("Documents")));
  qputenv("HOME", oldHome);
  if (oldConfig.isNull()) qunsetenv("XDG_CONFIG_HOME");
  else qputenv("XDG_CONFIG_HOME", oldConfig);
}

TEST(LogWindow, MissingBlocksSplitTheLine) {
  FakePrompts prompts;
  QTemporaryDir dir;
  // Blocks at 0, -1 h, then the sensor was off for three hours: -5 h, -6 h.
  const uint32_t t = 500000;
  const std::string raw = RawLogText(400000000, t + 100, {t, t - 3600, t - 5 * 3600, t - 6 * 3600});
  const QString path = dir.filePath("20230101000000_42_E777_raw.txt");
  WriteFile(path, raw);
  LogViewData data;
  std::string error;
  ASSERT_TRUE(LoadLogFile(path.toStdString(), data, error)) << error;
  EXPECT_EQ(data.validity, kLogValid);
  EXPECT_EQ(data.raw, raw);
  EXPECT_EQ(data.stationId, 42u);
  EXPECT_EQ(data.sensorId, "E777");
  CLogWindow w(std::move(data));
  ASSERT_EQ(w.Segments().size(), 2u);
  EXPECT_EQ(w.Segments()[0]->count(), 60);
  EXPECT_EQ(w.Segments()[1]->count(), 60);
  // The older piece ends three hours (less one step) before the newer begins.
  const qreal end = w.Segments()[0]->at(59).x();
  const qreal begin = w.Segments()[1]->at(0).x();
  EXPECT_EQ(begin - end, (3 * 3600 + 120) * 1000.0);
  // The names proposed again are those of the file's origin.
  prompts.saveAnswer = dir.filePath("again.csv");
  ASSERT_TRUE(w.SaveCsv());
  EXPECT_TRUE(prompts.proposedNames.last().endsWith(QStringLiteral("_42_E777.csv"))) << prompts.proposedNames.last().toStdString();
}

TEST(LogWindow, EveryColumnOfTheTableIsReadableAtTheWindowsSize) {
  // Thirty days of two-minute values, four digits each: the longest row numbers and values.
  LogViewData data;
  data.validity = kLogValid;
  data.log.blocks = 720;
  data.log.sensorTime = 40'000'000;
  for (uint32_t i = 0; i < 720 * 30; ++i) data.log.entries.push_back({40'000'000 - 120 * i, 2925 + i % 1000});
  CLogWindow w(std::move(data));
  w.show();
  QApplication::processEvents();  // the pending layouts
  QTableView* table = w.Table();
  QHeaderView* header = table->horizontalHeader();
  for (int column = 0; column < 3; ++column) {
    SCOPED_TRACE(column);
    const QAbstractItemView* view = table;  // the size hint is public there
    const int need = std::max(view->sizeHintForColumn(column), header->sectionSizeHint(column));
    EXPECT_GE(header->sectionSize(column), need);
    // Wholly in view, not under the scroll bar or beyond the table's edge.
    EXPECT_LE(header->sectionViewportPosition(column) + header->sectionSize(column), table->viewport()->width());
  }
}

struct OpenCase {
  const char* name;
  std::string bytes;
  const char* message;  // null: opens
};

TEST(LogWindow, FilesThatHoldNoLogAreReported) {
  QTemporaryDir dir;
  const OpenCase cases[] = {
      {"empty", "", "не содержит действительных данных лога"},
      {"text", "hello\r", "не содержит действительных данных лога"},
      {"refused", "UTC:400000000\rWRN\rGLE\r", "не содержит действительных данных лога"},
      {"no entries", "UTC:400000000\rTR:E1:1,LL:1:0\rANLO\r", "не содержит действительных данных лога"},
      {"measurements", "2022-09-03 10:00:00; 4880; 7\r", nullptr},
      {"raw", RawLogText(400000000, 9000, {8900}), nullptr},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakePrompts prompts;
    QWidget parent;
    const QString path = dir.filePath(QString::fromUtf8(c.name));
    WriteFile(path, c.bytes);
    prompts.openAnswer = path;
    CLogWindow* w = OpenLogFromDisk(&parent);
    EXPECT_EQ(w != nullptr, c.message == nullptr);
    if (c.message) {
      ASSERT_EQ(prompts.informed.size(), 1);
      EXPECT_TRUE(prompts.informed[0].contains(QString::fromUtf8(c.message))) << prompts.informed[0].toStdString();
    } else {
      EXPECT_TRUE(prompts.informed.isEmpty());
      EXPECT_EQ(w->parentWidget(), &parent);
    }
  }
  // A file that is not there, and a cancelled request.
  FakePrompts prompts;
  prompts.openAnswer = dir.filePath("absent.txt");
  EXPECT_EQ(OpenLogFromDisk(nullptr), nullptr);
  ASSERT_EQ(prompts.informed.size(), 1);
  EXPECT_TRUE(prompts.informed[0].startsWith(QStringLiteral("Не удалось открыть файл")));
  prompts.openAnswer.clear();
  EXPECT_EQ(OpenLogFromDisk(nullptr), nullptr);
  EXPECT_EQ(prompts.informed.size(), 1);
}

LogViewData DayLog() { return testing::DayLogView(); }

TEST(LogWindow, FailedSavesAreReportedAndCancelledOnesWriteNothing) {
  FakePrompts prompts;
  QTemporaryDir dir;
  CLogWindow w(DayLog());
  w.show();
  prompts.saveAnswer = dir.filePath("no/such/folder/file");
  for (auto save : {&CLogWindow::SaveEntries, &CLogWindow::SaveRaw, &CLogWindow::SaveCsv, &CLogWindow::SavePng}) {
    prompts.informed.clear();
    EXPECT_FALSE((w.*save)());
    ASSERT_EQ(prompts.informed.size(), 1);
    EXPECT_TRUE(prompts.informed[0].startsWith(QStringLiteral("Не удалось сохранить файл"))) << prompts.informed[0].toStdString();
  }
  prompts.informed.clear();
  prompts.saveAnswer.clear();
  for (auto save : {&CLogWindow::SaveEntries, &CLogWindow::SaveRaw, &CLogWindow::SaveCsv, &CLogWindow::SavePng})
    EXPECT_FALSE((w.*save)());
  EXPECT_TRUE(prompts.informed.isEmpty());
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST(LogWindow, TheReadoutNamesTheEntryUnderThePointer) {
  FakePrompts prompts;
  CLogWindow w(DayLog());
  w.show();
  QApplication::processEvents();
  const SensorLog& log = w.Data().log;
  QChart* chart = w.Chart();
  for (size_t i : {size_t{0}, size_t{100}, size_t{719}}) {
    SCOPED_TRACE(i);
    const LogEntry& e = log.entries[i];
    const QPointF at = chart->mapToPosition(QPointF(CLogWindow::AxisTime(EntryRealTime(log, e)), e.value), w.Segments().front());
    // Through the view, as the pointer moves: chart and viewport coordinates are the same here.
    QMouseEvent move(QEvent::MouseMove, at, w.ChartView()->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w.ChartView()->viewport(), &move);
    const QString text = w.Readout();
    EXPECT_TRUE(text.contains(QStringLiteral("значение %1 ").arg(e.value))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("время датчика %1 с").arg(e.time))) << text.toStdString();
    EXPECT_TRUE(text.startsWith(w.Table()->model()->index(static_cast<int>(i), 0).data().toString())) << text.toStdString();
  }
  w.ShowReadoutAt(chart->plotArea().topLeft() - QPointF(10, 10));  // outside the plot
  EXPECT_TRUE(w.Readout().isEmpty());
}

// The window opens centred on its owner and inside the work area of the owner's screen, never
// where the window manager happens to put it (partly off the screen). The offscreen screen is
// narrower than the window.
TEST(LogWindow, OpensInsideTheOwnersScreen) {
  FakePrompts prompts;
  QWidget owner;
  owner.setGeometry(500, 400, 200, 100);
  owner.show();
  CLogWindow w(DayLog(), &owner);
  w.show();
  QApplication::processEvents();
  const QRect work = owner.screen()->availableGeometry();
  // Wider than this screen's work area (its buttons need more), it starts at the left edge;
  // higher too, it is shrunk to the work area's height, frame included.
  EXPECT_TRUE(work.contains(w.frameGeometry().topLeft())) << w.frameGeometry().x() << "," << w.frameGeometry().y();
  EXPECT_LE(w.geometry().bottom(), work.bottom());
}

// A click on a row marks its entry on the chart and brings it into view; the read-out names it.
TEST(LogWindow, AClickedRowIsMarkedOnTheChart) {
  FakePrompts prompts;
  CLogWindow w(DayLog());
  w.show();
  QApplication::processEvents();
  const int row = 700;  // near the oldest end of the log
  w.ChartView()->ShowSpan({w.ChartView()->ShownSpan().end - 3600, w.ChartView()->ShownSpan().end});
  w.Table()->scrollTo(w.Table()->model()->index(row, 0));
  QTest::mouseClick(w.Table()->viewport(), Qt::LeftButton, Qt::NoModifier,
                    w.Table()->visualRect(w.Table()->model()->index(row, 1)).center());
  ASSERT_TRUE(w.MarkedEntry().has_value());
  const CLogViewModel model(w.Data());
  EXPECT_EQ(model.RowByTime(*w.MarkedEntry()), static_cast<size_t>(row));
  const double t = model.Times()[*w.MarkedEntry()];
  const TimeSpan shown = w.ChartView()->ShownSpan();
  EXPECT_GE(t, shown.start - 1);
  EXPECT_LE(t, shown.end + 1);
  EXPECT_NEAR(shown.Length(), 3600, 1);  // brought into view, not zoomed
  EXPECT_TRUE(w.Readout().startsWith(w.Table()->model()->index(row, 0).data().toString())) << w.Readout().toStdString();
}

// Zooming out stops at the data; the labels are the shared rule's round times.
TEST(LogWindow, ZoomingOutStopsAtTheDataAndTheLabelsAreRoundTimes) {
  FakePrompts prompts;
  CLogWindow w(DayLog());
  w.show();
  QApplication::processEvents();
  const qint64 min0 = AxisMin(w), max0 = AxisMax(w);
  CLogChartView* view = w.ChartView();
  for (int i = 0; i < 5; ++i) QTest::keyClick(view, Qt::Key_Minus);
  EXPECT_EQ(AxisMin(w), min0);
  EXPECT_EQ(AxisMax(w), max0);
  QTest::mouseClick(view->viewport(), Qt::RightButton, Qt::NoModifier, w.Chart()->plotArea().center().toPoint());
  EXPECT_EQ(AxisMin(w), min0);
  EXPECT_EQ(AxisMax(w), max0);

  view->ShowSpan({view->ShownSpan().start, view->ShownSpan().start + 6 * 3600});
  QApplication::processEvents();
  const QStringList labels = w.TimeLabels()->categoriesLabels();
  ASSERT_GE(labels.size(), 2);
  const QFontMetrics metrics(w.TimeLabels()->labelsFont());
  const std::vector<AxisTick> ticks =
      FittingTimeTicks(view->ShownSpan(), static_cast<int>(w.Chart()->plotArea().width()), metrics.height(),
                       [&metrics](const std::string& text) { return metrics.horizontalAdvance(QString::fromStdString(text)); });
  ASSERT_EQ(static_cast<size_t>(labels.size()), ticks.size());
  for (size_t i = 0; i < ticks.size(); ++i) {
    EXPECT_EQ(labels[static_cast<int>(i)].toStdString(), ticks[i].label);
    EXPECT_EQ(w.TimeLabels()->endValue(labels[static_cast<int>(i)]), CLogWindow::AxisTime(static_cast<uint32_t>(ticks[i].at)));
  }
  EXPECT_EQ(w.TimeLabels()->titleText(), QString::fromStdString(CLogViewModel(w.Data()).TimeTitle()));
}

TEST(LogWindow, WheelZoomsKeysPanHomeShowsEverythingAndEscCloses) {
  FakePrompts prompts;
  CLogWindow w(DayLog());
  w.show();
  QApplication::processEvents();
  const qint64 min0 = AxisMin(w), max0 = AxisMax(w);
  CLogChartView* view = w.ChartView();
  const QPointF centre = w.Chart()->plotArea().center();
  QWheelEvent wheel(centre, view->viewport()->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(view->viewport(), &wheel);
  const qint64 min1 = AxisMin(w), max1 = AxisMax(w);
  EXPECT_GT(min1, min0);
  EXPECT_LT(max1, max0);
  EXPECT_NEAR(static_cast<double>(max1 - min1), 0.8 * static_cast<double>(max0 - min0), 0.01 * static_cast<double>(max0 - min0));
  QTest::keyClick(view, Qt::Key_Left);
  EXPECT_LT(AxisMin(w), min1);
  EXPECT_LT(AxisMax(w), max1);
  EXPECT_NEAR(static_cast<double>(AxisMax(w) - AxisMin(w)), static_cast<double>(max1 - min1), 0.01 * static_cast<double>(max1 - min1));
  QTest::keyClick(view, Qt::Key_Right);
  QTest::keyClick(view, Qt::Key_Right);
  EXPECT_GT(AxisMin(w), min1);
  // Ctrl + drag to the right shows earlier times.
  const qint64 before = AxisMin(w);
  QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::ControlModifier, centre.toPoint());
  QTest::mouseMove(view->viewport(), centre.toPoint() + QPoint(60, 0));
  QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::ControlModifier, centre.toPoint() + QPoint(60, 0));
  EXPECT_LT(AxisMin(w), before);
  QTest::keyClick(view, Qt::Key_Home);
  EXPECT_EQ(AxisMin(w), min0);
  EXPECT_EQ(AxisMax(w), max0);
  // Esc is not the chart's: it closes the window, as in the tank and history windows.
  ASSERT_TRUE(w.isVisible());
  QTest::keyClick(view, Qt::Key_Escape);
  EXPECT_FALSE(w.isVisible());
}

// ---- the main window's part -----------------------------------------------------------------

struct ViewItemRow {
  uint32_t validity;
  bool viewEnabled;
  bool offered;
};

TEST(LogWindow, TheViewItemAndTheOfferFollowTheLogValidity) {
  const ViewItemRow rows[] = {{kLogNone, false, false}, {kLogUnusable, false, false}, {kLogRefused, false, false},
                              {kLogPartly, true, true}, {kLogValid, true, true}};
  for (const ViewItemRow& r : rows) {
    SCOPED_TRACE(r.validity);
    MainWindowFixture f;
    FakePrompts prompts;
    prompts.takeOffer = true;
    f.sensor->state = kStateReady;
    f.sensor->params.logValidity = r.validity;
    f.sensor->params.log = DayLog().log;
    f.dlg->UpdateActionsMenu();
    EXPECT_EQ(f.dlg->ViewLogItem()->isEnabled(), r.viewEnabled);
    EXPECT_TRUE(f.dlg->OpenLogItem()->isEnabled());
    f.dlg->OnUpdateNotify(kNoticeLog);
    ASSERT_EQ(prompts.informed.size(), 1);
    EXPECT_EQ(prompts.offers.size(), r.offered ? 1 : 0);
    EXPECT_EQ(f.dlg->LastLogWindow() != nullptr, r.offered);
    EXPECT_EQ(f.dlg->OnViewLog() != nullptr, r.viewEnabled);
  }
}

TEST(LogWindow, OpenLogIsThereWithoutALinkToo) {
  MainWindowFixture f;
  FakePrompts prompts;
  ASSERT_EQ(f.sensor->State(), kStateIdle);
  f.dlg->UpdateActionsMenu();
  EXPECT_TRUE(f.dlg->OpenLogItem()->isEnabled());
  EXPECT_EQ(f.dlg->OpenLogItem()->shortcut(), QKeySequence(QKeySequence::Open));
  EXPECT_TRUE(f.dlg->actions().contains(f.dlg->OpenLogItem()));
  f.dlg->OpenLogItem()->trigger();
  EXPECT_EQ(prompts.openFilters, QStringList{QString::fromUtf8(kTextFileFilter)});
  EXPECT_EQ(f.dlg->LastLogWindow(), nullptr);  // cancelled
}

struct PortReasonRow {
  const char* name;
  const char* target;
  int state;
  uint32_t error;
  const char* serverError;
  const char* reason;  // "" none
};

// The line and the status tooltip speak Russian; only the system's own words for an error it has
// no text of ours for (EIO) come from the system, in the user's language.
TEST(MainDialogPort, WhyThePortOrServerWouldNotOpenIsShownUnderTheStatus) {
  const std::string otherReason = std::string("Не удалось открыть /dev/ttyACM0: ") + std::strerror(EIO) +
                                  " — см. руководство, раздел «Порт трекера не открывается»";
  const PortReasonRow rows[] = {
      {"permission", "/dev/ttyACM0:115200", kStateWaitLink, EACCES, "",
       "Не удалось открыть /dev/ttyACM0: нет прав на порт — установите правило udev или вступите в группу dialout"},
      {"busy", "/dev/ttyACM0:115200", kStateWaitLink, EBUSY, "",
       "Не удалось открыть /dev/ttyACM0: порт занят — его держит другая программа (ModemManager, терминал, другая "
       "копия ZentrelTool?)"},
      {"unplugged", "/dev/ttyACM0:115200", kStateWaitLink, ENOENT, "",
       "Не удалось открыть /dev/ttyACM0: устройство не найдено — трекер отключён? Проверьте кабель"},
      {"no tracker's port", "", kStateWaitLink, ENOENT, "",
       "Трекер не подключён: порт трекера не найден — подключите трекер кабелем USB"},
      {"other", "/dev/ttyACM0:115200", kStateWaitLink, EIO, "", otherReason.c_str()},
      {"opened", "/dev/ttyACM0:115200", kStateWaitLink, 0, "", ""},
      {"past the port", "/dev/ttyACM0:115200", kStateIdentifyTracker, EACCES, "", ""},
      {"server refused", "cfg.example.net:5455", kStateWaitLink, 0, "подключение: Connection refused",
       "Сервер cfg.example.net:5455 не принимает подключение: Connection refused"},
      {"server past the link", "", kStateIdentifyTracker, 0, "подключение: Connection refused", ""},
  };
  for (const PortReasonRow& r : rows) {
    SCOPED_TRACE(r.name);
    MainWindowFixture f("/dev/ttyACM0", kModeSerial);
    AppSettings().connectionTarget = r.target;
    f.sensor->state = r.state;
    f.sensor->connectError = r.error;
    f.sensor->serverError = r.serverError;
    f.sensor->status = std::string("Ожидание подключения трекера..."_w1251);
    f.dlg->OnUpdateNotify(kNoticeStatus);
    const QString reason = QString::fromUtf8(r.reason);
    EXPECT_EQ(f.Item<QLabel>(kIdStatus)->text(), QStringLiteral("Ожидание подключения трекера..."));
    EXPECT_EQ(f.Item<QLabel>(kIdStatus)->toolTip(), reason);
    EXPECT_EQ(f.Item<QLabel>(kIdPortReason)->text(), reason);
    EXPECT_EQ(f.Item<QLabel>(kIdPortReason)->isVisibleTo(f.dlg.get()), !reason.isEmpty());
  }
}

}  // namespace
}  // namespace zentrel::test
