// The log window's fuel report: the chart in litres with the level on the other side, event
// strokes, the events list that zooms the chart, the table-source choice, the parameters and
// "Отчёт о топливе..." writing the CSV and the picture beside it.
#include <gtest/gtest.h>

#include <QChart>
#include <QComboBox>
#include <QDateTimeAxis>
#include <QDoubleSpinBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineSeries>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QValueAxis>
#include <fstream>
#include <sstream>

#include "ui/qt/fuel_chart.h"
#include "ui/qt/fuel_panel.h"
#include "ui/qt/log_window.h"
#include "ui_fakes.h"
#include "tests/ui_behaviour/refuel_drain_log.h"

namespace zentrel::test {
namespace {

// Two hours at 1000 units, a refuel to 3000, two hours, a drain to 2500, two hours.
LogViewData StoryLog(tank::CalibrationTable table) { return zentrel::testing::RefuelDrainLog(60, std::move(table)); }

// Level 0 is 0 litres and level 4000 is 400 litres, ten sensor units to a litre. In the story log,
// 1000 units reads as 100 L and 3000 as 300 L, so the refuel is +200 L; the drain from 3000 to
// 2500 is 50 L.
const tank::CalibrationTable kTenUnitsALitre{{0, 0}, {4000, 400}};

// Reads in binary, so a saved report compares byte for byte with the view's own CSV, line ends
// included. encodeName turns the QString into the local file-name encoding that std::ifstream
// takes.
std::string ReadAll(const QString& path) {
  std::ifstream in(QFile::encodeName(path).toStdString(), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(FuelReportWindow, WithTheSensorsTableTheChartIsInLitresWithTheLevelOnTheRight) {
  FakePrompts prompts;
  CLogWindow w(StoryLog(kTenUnitsALitre));
  w.show();
  // Lets the pending show and layout events run before the axes and their alignment are read.
  QApplication::processEvents();
  CFuelChartLayer* layer = w.FuelChart();
  ASSERT_TRUE(layer->VolumeAxis()->isVisible());
  EXPECT_EQ(layer->VolumeAxis()->alignment(), Qt::AlignLeft);
  EXPECT_EQ(layer->VolumeAxis()->titleText(), QStringLiteral("Объём, л"));
  QValueAxis* level = nullptr;
  // Any vertical axis that is not the volume axis is taken as the level axis; if there were
  // several, the last one would win.
  for (QAbstractAxis* a : w.Chart()->axes(Qt::Vertical))
    if (a != layer->VolumeAxis()) level = qobject_cast<QValueAxis*>(a);
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(level->alignment(), Qt::AlignRight);
  // The level's line still hangs on the level axis after it moved.
  EXPECT_TRUE(w.Segments().front()->attachedAxes().contains(level));
  ASSERT_EQ(layer->VolumeSegments().size(), 1u);
  // The first volume point is the log's starting 1000 units divided by ten.
  EXPECT_DOUBLE_EQ(layer->VolumeSegments().front()->at(0).y(), 100);
  ASSERT_EQ(layer->EventMarks().size(), 2u);
  // The refuel's stroke runs from 100 L up to 300 L, in litres because a table is set.
  EXPECT_DOUBLE_EQ(layer->EventMarks()[0]->at(0).y(), 100);
  EXPECT_DOUBLE_EQ(layer->EventMarks()[0]->at(1).y(), 300);
  EXPECT_EQ(w.FuelPanel()->Events()->model()->rowCount(), 2);
  // The totals line counts the single refuel, 300 − 100 = 200 L.
  EXPECT_TRUE(w.FuelPanel()->Totals().startsWith(QStringLiteral("Заправок: 1 (+200 л)"))) << w.FuelPanel()->Totals().toStdString();
}

TEST(FuelReportWindow, NoTableKeepsUnitsOnTheLevelAxisAndSaysSo) {
  FakePrompts prompts;
  CLogWindow w(StoryLog({}));
  CFuelChartLayer* layer = w.FuelChart();
  EXPECT_FALSE(layer->VolumeAxis()->isVisible());
  EXPECT_TRUE(layer->VolumeSegments().empty());  // the level line is the volume
  ASSERT_EQ(layer->EventMarks().size(), 2u);
  // Without a table the refuel stroke stays in sensor units, ending at 3000 rather than 300 L.
  EXPECT_DOUBLE_EQ(layer->EventMarks()[0]->at(1).y(), 3000);
  // With the volume axis hidden, the strokes hang on a vertical axis on the left; the level axis
  // moves right only when a volume axis takes its place.
  for (QAbstractAxis* a : layer->EventMarks()[0]->attachedAxes()) {
    if (a->orientation() == Qt::Vertical) {
      EXPECT_EQ(a->alignment(), Qt::AlignLeft);
    }
  }
  EXPECT_TRUE(w.FuelPanel()->Note().contains(QStringLiteral("в единицах датчика")));
}

TEST(FuelReportWindow, ChoosingATableFileOrNoneRedrawsTheReport) {
  FakePrompts prompts;
  QTemporaryDir dir;
  CLogWindow w(StoryLog(kTenUnitsALitre));
  QComboBox* source = w.FuelPanel()->SourceBox();
  source->setCurrentIndex(static_cast<int>(FuelTableSource::None));
  // setCurrentIndex alone does not emit activated, which Qt sends only for a user's choice, so the
  // test emits it to act as the technician picking an entry.
  emit source->activated(source->currentIndex());
  EXPECT_FALSE(w.FuelChart()->VolumeAxis()->isVisible());
  EXPECT_TRUE(w.FuelChart()->VolumeSegments().empty());

  const QString table = dir.filePath("tank.csv");
  {
    std::ofstream out(QFile::encodeName(table).toStdString());
    // Level 4000 is 800 litres here, five units to a litre, so the 2000-unit refuel becomes +400
    // L.
    out << "level,litres\n0,0\n4000,800\n";
  }
  // This is the path the fake open dialog returns when choosing File asks for a table.
  prompts.openAnswer = table;
  source->setCurrentIndex(static_cast<int>(FuelTableSource::File));
  emit source->activated(source->currentIndex());
  EXPECT_TRUE(w.FuelChart()->VolumeAxis()->isVisible());
  EXPECT_TRUE(w.FuelPanel()->Note().contains(QStringLiteral("tank.csv")));
  EXPECT_TRUE(w.FuelPanel()->Totals().startsWith(QStringLiteral("Заправок: 1 (+400 л)")));
  // The open dialog's filter offers JSON tables as well as CSV.
  EXPECT_TRUE(prompts.openFilters.last().contains(QStringLiteral("*.json")));

  // A file that is no table: told, and the report stays as it was.
  const QString notes = dir.filePath("notes.csv");
  {
    std::ofstream out(QFile::encodeName(notes).toStdString());
    out << "hello\n";
  }
  // A file that is not a table is refused. The source stays on File and the totals keep the
  // earlier table's +400 L.
  EXPECT_FALSE(w.FuelPanel()->UseTableFile(notes));
  EXPECT_TRUE(prompts.informed.last().contains(QStringLiteral("notes.csv")));
  EXPECT_EQ(source->currentIndex(), static_cast<int>(FuelTableSource::File));
  EXPECT_TRUE(w.FuelPanel()->Totals().startsWith(QStringLiteral("Заправок: 1 (+400 л)")));
}

TEST(FuelReportWindow, AParameterChangedRemakesTheReportARefusedOneIsToldAndUndone) {
  FakePrompts prompts;
  CLogWindow w(StoryLog(kTenUnitsALitre));
  QDoubleSpinBox* minVolume = w.FuelPanel()->ParameterBox(CFuelReportView::MinVolume);
  EXPECT_EQ(minVolume->value(), 10);
  // With the minimum at 60 L, the 50 L drain is dropped and only the 200 L refuel stays, leaving
  // one row and one stroke.
  minVolume->setValue(60);
  EXPECT_EQ(w.FuelPanel()->Events()->model()->rowCount(), 1);
  EXPECT_EQ(w.FuelChart()->EventMarks().size(), 1u);
  QDoubleSpinBox* window = w.FuelPanel()->ParameterBox(CFuelReportView::Window);
  window->setValue(8);  // typed: an even window
  // The refused 8 is replaced by 7, and the message says the window must be odd.
  EXPECT_EQ(window->value(), 7);
  EXPECT_TRUE(prompts.informed.last().contains(QStringLiteral("нечётное"))) << prompts.informed.last().toStdString();
}

// One decimal separator in every window: the point, as the main window shows the sensor's
// values, even under the Russian locale; a comma typed is taken as the point.
TEST(FuelReportWindow, ParametersShowADecimalPointAndTakeATypedComma) {
  FakePrompts prompts;
  // Keeps the default locale so it can be put back after the window is gone and later tests get
  // theirs.
  const QLocale before;
  // Russian normally writes a decimal comma, which is what the point display must override.
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  {
    CLogWindow w(StoryLog(kTenUnitsALitre));
    QDoubleSpinBox* minVolume = w.FuelPanel()->ParameterBox(CFuelReportView::MinVolume);
    minVolume->setDecimals(1);
    EXPECT_EQ(minVolume->textFromValue(100.0), QStringLiteral("100.0"));
    QString typed = QStringLiteral("12,5");
    int pos = typed.size();
    // The cursor sits at the end as if typed. The comma must not be rejected as invalid.
    EXPECT_NE(minVolume->validate(typed, pos), QValidator::Invalid);
    EXPECT_DOUBLE_EQ(minVolume->valueFromText(QStringLiteral("12,5")), 12.5);
  }
  QLocale::setDefault(before);
}

TEST(FuelReportWindow, ClickingAnEventZoomsTheChartToIt) {
  FakePrompts prompts;
  CLogWindow w(StoryLog(kTenUnitsALitre));
  w.show();
  QApplication::processEvents();
  QTableView* events = w.FuelPanel()->Events();
  // Clicks the second event's row, index 1 (the drain), in its first column.
  QTest::mouseClick(events->viewport(), Qt::LeftButton, Qt::NoModifier, events->visualRect(events->model()->index(1, 0)).center());
  const TimeSpan shown = w.ChartView()->ShownSpan();
  const TimeSpan expected = w.FuelView().EventSpan(1);
  EXPECT_NEAR(shown.start, expected.start, 1);
  EXPECT_NEAR(shown.end, expected.end, 1);
  // Moved away and clicked again: shown again.
  w.ResetZoom();
  QTest::mouseClick(events->viewport(), Qt::LeftButton, Qt::NoModifier, events->visualRect(events->model()->index(1, 0)).center());
  EXPECT_NEAR(w.ChartView()->ShownSpan().start, expected.start, 1);
}

TEST(FuelReportWindow, TheReportIsSavedAsCsvAndAPictureBesideIt) {
  FakePrompts prompts;
  QTemporaryDir dir;
  CLogWindow w(StoryLog(kTenUnitsALitre));
  w.show();
  QApplication::processEvents();
  // The fake save dialog returns this path as the technician's answer.
  prompts.saveAnswer = dir.filePath("report.csv");
  ASSERT_TRUE(w.SaveFuelReport());
  // The proposed name ends with the story log's station 7 and sensor E123456, then _fuel.csv.
  EXPECT_TRUE(prompts.proposedNames.last().endsWith(QStringLiteral("_7_E123456_fuel.csv"))) << prompts.proposedNames.last().toStdString();
  EXPECT_EQ(ReadAll(dir.filePath("report.csv")), w.FuelView().ReportCsv());
  // The picture is written beside the CSV with the same stem and a .png ending.
  const QImage picture(dir.filePath("report.png"));
  ASSERT_FALSE(picture.isNull());
  EXPECT_GT(picture.height(), w.ChartView()->height());  // the caption over the chart

  // A folder that does not exist makes the save fail, and the technician is told.
  prompts.saveAnswer = dir.filePath("no-such-folder/report.csv");
  EXPECT_FALSE(w.SaveFuelReport());
  EXPECT_FALSE(prompts.informed.isEmpty());
  prompts.saveAnswer.clear();  // cancelled
  EXPECT_FALSE(w.SaveFuelReport());
}

TEST(FuelReportWindow, TheReportPageIsSavedFromItsButtonAndOpenedWhenAsked) {
  FakePrompts prompts;
  QTemporaryDir dir;
  CLogWindow w(StoryLog(kTenUnitsALitre));
  std::vector<std::string> opened;
  // The opener records the path and reports success instead of launching a browser.
  w.SetDocumentOpener([&](const std::string& path) {
    opened.push_back(path);
    return true;
  });
  w.show();
  QApplication::processEvents();
  ASSERT_NE(w.SaveFuelPageButton(), nullptr);
  EXPECT_EQ(w.SaveFuelPageButton()->text(), QStringLiteral("Сохранить отчёт..."));
  EXPECT_TRUE(w.SaveFuelPageButton()->isVisible());

  prompts.saveAnswer.clear();  // cancelled: nothing written, nothing offered
  w.SaveFuelPageButton()->click();
  EXPECT_TRUE(QDir(dir.path()).isEmpty());
  EXPECT_TRUE(prompts.offers.isEmpty());

  prompts.saveAnswer = dir.filePath("report.html");
  // The fake prompt accepts the offer to open the page, so the opener should be called once.
  prompts.takeOffer = true;
  w.SaveFuelPageButton()->click();
  EXPECT_TRUE(prompts.proposedNames.last().endsWith(QStringLiteral("_7_E123456_fuel.html"))) << prompts.proposedNames.last().toStdString();
  EXPECT_EQ(prompts.saveFilters.last(), QStringLiteral("Страница HTML (*.html)"));
  const std::string html = ReadAll(prompts.saveAnswer);
  // The window's report: its one refuel and one drain are the page's.
  EXPECT_NE(html.find("<tr class=\"refuel\">"), std::string::npos);
  EXPECT_NE(html.find("<tr class=\"drain\">"), std::string::npos);
  EXPECT_NE(html.find("<svg"), std::string::npos);
  EXPECT_NE(html.find("E123456"), std::string::npos);
  EXPECT_EQ(prompts.offers, QStringList{QStringLiteral("Открыть в браузере")});
  EXPECT_EQ(prompts.done.size(), 1);  // the information icon, not a warning
  // The opener receives the saved path in the local file-name encoding.
  EXPECT_EQ(opened, std::vector<std::string>{QFile::encodeName(prompts.saveAnswer).toStdString()});

  // Cleared so the count below holds only the failure's message.
  prompts.informed.clear();
  prompts.saveAnswer = dir.filePath("no-such-folder/report.html");
  w.SaveFuelPageButton()->click();
  ASSERT_EQ(prompts.informed.size(), 1);
  EXPECT_TRUE(prompts.informed[0].contains(prompts.saveAnswer)) << prompts.informed[0].toStdString();
  // A failed save offers nothing, so the opener is not called again.
  EXPECT_EQ(opened.size(), 1u);
}

}  // namespace
}  // namespace zentrel::test
