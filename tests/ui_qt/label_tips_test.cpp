// Labels too narrow for their text: the start and an ellipsis, the whole text in the tooltip,
// as the Win32 window shows them; never a silent cut.
#include <gtest/gtest.h>

#include <QHelpEvent>
#include <QLabel>
#include <QTest>
#include <QToolTip>
#include <string>

#include "ui/qt/label_tips.h"
#include "ui_fakes.h"

namespace zentrel::test {
namespace {

struct TipRow {
  const char* name;
  int id;
  std::string text;
  std::string givenTip;
  bool fits;
  std::string tip;  // what the pointer resting on it shows
};

TEST(LabelTips, ALabelTooNarrowShowsAnEllipsisAndTheWholeTextInItsTip) {
  const std::string longFirmware = "ZS-2.14 сборка от 12.03.2024 для датчиков уровня топлива с термокомпенсацией";
  const TipRow rows[] = {
      {"value display, fits", kIdFirmware, "1.2", "", true, ""},
      {"value display, too long", kIdFirmware, longFirmware, "", false, longFirmware},
      {"value display, its own tip wins", kIdFirmware, longFirmware + " ещё", longFirmware, false, longFirmware},
  };
  for (const TipRow& r : rows) {
    SCOPED_TRACE(r.name);
    MainWindowFixture f;
    f.dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.dlg.get()));
    // The template's plain labels are the eliding ones.
    auto* label = qobject_cast<CElidedLabel*>(f.Item<QLabel>(r.id));
    ASSERT_NE(label, nullptr);
    label->setText(QString::fromStdString(r.text));
    if (!r.givenTip.empty()) label->setToolTip(QString::fromStdString(r.givenTip));
    label->setVisible(true);
    EXPECT_EQ(label->text(), QString::fromStdString(r.text));  // the text itself stays whole
    EXPECT_EQ(label->TextFits(), r.fits);
    if (r.fits) {
      EXPECT_EQ(label->ShownText(), label->text());
    } else {
      EXPECT_TRUE(label->ShownText().endsWith(QChar(0x2026))) << label->ShownText().toStdString();
      EXPECT_LE(label->fontMetrics().horizontalAdvance(label->ShownText()), label->contentsRect().width());
    }
    // The pointer resting on the label asks for its tip.
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), label->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(label, &help);
    EXPECT_EQ(QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string(), r.tip);
    QToolTip::hideText();
  }
}

// The failure text under the buttons wraps onto its second line before anything is cut; only a
// text that needs more lines than the label holds ends with an ellipsis, whole in its tooltip.
TEST(LabelTips, AFailureTextWrapsOntoTwoLinesBeforeItIsCut) {
  const std::string reason = "Не удалось открыть /dev/ttyACM0: порт занят — его держит другая программа "
                             "(ModemManager, терминал, другая копия ZentrelTool?)";
  struct Row {
    const char* name;
    std::string text;
    int lines;
    bool fits;
  };
  const Row rows[] = {
      {"one line", "Обновление показаний выключено", 1, true},
      {"two lines", reason, 2, true},
      {"more than two lines", reason + " " + reason + " " + reason, 2, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    MainWindowFixture f;
    f.dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.dlg.get()));
    auto* label = qobject_cast<CLinesLabel*>(f.Item<QLabel>(kIdPortReason));
    ASSERT_NE(label, nullptr);
    label->setText(QString::fromStdString(r.text));
    label->setToolTip(QString::fromStdString(r.text));
    label->setVisible(true);
    const QStringList lines = label->ShownLines();
    EXPECT_EQ(lines.size(), r.lines) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(label->TextFits(), r.fits);
    EXPECT_EQ(lines.last().endsWith(QChar(0x2026)), !r.fits) << lines.last().toStdString();
    if (r.fits) EXPECT_EQ(lines.join(QLatin1Char(' ')), label->text());
    for (const QString& line : lines) EXPECT_LE(label->fontMetrics().horizontalAdvance(line), label->contentsRect().width());
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), label->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(label, &help);
    EXPECT_EQ(QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string(), r.text);
    QToolTip::hideText();
  }
}

}  // namespace
}  // namespace zentrel::test
