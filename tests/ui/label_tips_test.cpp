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
  const std::string longReason = "Не удалось открыть /dev/ttyACM0: порт занят — его держит другая программа "
                                 "(ModemManager, терминал, другая копия ZentrelTool?)";
  const TipRow rows[] = {
      {"value display, fits", kIdFirmware, "1.2", "", true, ""},
      {"value display, too long", kIdFirmware, longFirmware, "", false, longFirmware},
      {"link reason, its own tip wins", kIdPortReason, longReason + " ещё", longReason, false, longReason},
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

}  // namespace
}  // namespace zentrel::test
