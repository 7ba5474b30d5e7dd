// Texts of the main window and its pages at every window size from the smallest up: each one
// inside its control, each control inside the group frame it sits in, and no font too small to
// read.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTest>
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/text_codec.h"
#include "ui/behaviour/resize_layout.h"
#include "ui/qt/list_pages.h"
#include "ui/qt/param_pages.h"
#include "ui/qt/app.h"
#include "text_faults.h"
#include "ui_fakes.h"

namespace zentrel::test {
namespace {

// The group box's inside: below its title, within its frame, in its parent's coordinates.
QRect GroupInside(const QGroupBox* g) {
  QStyleOptionGroupBox opt;
  opt.initFrom(g);
  opt.text = g->title();
  opt.lineWidth = 1;
  opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
  opt.textAlignment = g->alignment();
  QRect frame = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxFrame, g);
  QRect label = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
  QRect inside = frame;
  inside.setTop(std::max(frame.top(), label.bottom() + 1));
  return inside.translated(g->pos());
}

// Every fault of the texts directly inside `dialog`.
QStringList TextFaults(const QWidget* dialog) {
  QStringList faults;
  const QList<QWidget*> children = dialog->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  QList<const QGroupBox*> groups;
  for (const QWidget* w : children)
    if (auto* g = qobject_cast<const QGroupBox*>(w); g && g->isVisibleTo(dialog)) groups << g;
  for (const QWidget* w : children) {
    if (!w->isVisibleTo(dialog) || qobject_cast<const CResizableDialog*>(w)) continue;
    const QString text = TextOf(w);
    if (text.isEmpty()) continue;
    if (QFontInfo(w->font()).pixelSize() < kReadablePixels) faults << QStringLiteral("too small: ") + Describe(w, text);
    const QSize need = NeededSize(w, text);
    if (need.width() > w->width() || need.height() > w->height())
      faults << QStringLiteral("cut (needs %1x%2): ").arg(need.width()).arg(need.height()) + Describe(w, text);
    if (qobject_cast<const QGroupBox*>(w)) continue;
    for (const QGroupBox* g : groups) {
      if (!g->geometry().contains(w->geometry().center())) continue;
      if (!GroupInside(g).contains(w->geometry()))
        faults << QStringLiteral("over the frame of \"%1\": ").arg(g->title()) + Describe(w, text);
    }
  }
  return faults;
}

QStringList AllTextFaults(const CPradexDlg& dlg) {
  QStringList faults = TextFaults(&dlg);
  for (const CResizableTabCtrl::Page& p : dlg.Tab()->Pages()) {
    for (const QString& f : TextFaults(p.page))
      faults << QStringLiteral("page %1: ").arg(LoadUiString(p.titleId)) + f;
  }
  QTabBar* bar = dlg.Tab()->Bar();
  for (int i = 0; i < bar->count(); ++i) {
    const int need = QFontMetrics(bar->font()).horizontalAdvance(bar->tabText(i));
    if (need > bar->tabRect(i).width()) faults << QStringLiteral("tab cut: ") + bar->tabText(i);
    if (QFontInfo(bar->font()).pixelSize() < kReadablePixels) faults << QStringLiteral("tab too small: ") + bar->tabText(i);
  }
  return faults;
}

// The main window in command-entry mode, which shows the most: the command row and the "Все
// параметры" page, with values in every field.
struct FullWindow {
  explicit FullWindow(const char* sensorId) : f({}, kModeServer, sensorId) {
    f.sensor->state = kStateReady;
    f.sensor->status = std::string("Ответ на команду получен. Ожидание действий пользователя"_w1251);
    f.sensor->SetValue(5, "1792");
    f.sensor->SetValue(1, "1792");
    f.dlg->OnUpdateNotify(kNoticeStatus | kNoticeValues);
    f.dlg->show();
    QTest::keyClick(f.dlg.get(), Qt::Key_F6, Qt::ControlModifier | Qt::ShiftModifier);
  }
  CPradexApp app;  // the key pre-translation
  MainWindowFixture f;
};

constexpr const char* kSensorIds[] = {"E123456", "EU654321"};

TEST(TextFit, EveryTextFitsAndStaysReadableFromTheSmallestWindowUp) {
  for (const char* sensorId : kSensorIds) {
    FullWindow w(sensorId);
    MainWindowFixture& f = w.f;
    ASSERT_TRUE(f.dlg->CommandEntryMode());
    const QSize initial = f.dlg->size();
    // 0 stands for the window's own minimum, which counts the frame and so can be less than two
    // thirds of the client area.
    for (double scale : {0.0, 2.0 / 3.0, 0.75, 0.85, 1.0, 1.25, 1.5, 2.0}) {
      const QSize size(static_cast<int>(initial.width() * scale + 0.5), static_cast<int>(initial.height() * scale + 0.5));
      f.dlg->resize(size.expandedTo(f.dlg->minimumSize()));
      SCOPED_TRACE(QStringLiteral("%1 at %2x%3").arg(sensorId).arg(f.dlg->width()).arg(f.dlg->height()).toStdString());
      const QStringList faults = AllTextFaults(*f.dlg);
      EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    }
  }
}

// The window manager's frame around the client area: left plus right border, title bar plus
// bottom border. The smallest window counts it, so the taller the title bar, the smaller the
// client area at the minimum.
struct WindowFrame {
  int width;
  int height;
};

void PrintTo(const WindowFrame& frame, std::ostream* out) { *out << frame.width << "x" << frame.height << " px frame"; }

class TextFitWithFrame : public testing::TestWithParam<WindowFrame> {};

// The client size the window may be dragged down to when the window manager draws `frame`
// around a client area designed at `initial`.
QSize SmallestClient(QSize initial, WindowFrame frame) {
  const LayoutSize window = MinimumTrackSize(initial.width() + frame.width, initial.height() + frame.height);
  return {window.width - frame.width, window.height - frame.height};
}

TEST_P(TextFitWithFrame, EveryTextFitsFromTheSmallestClientUp) {
  const WindowFrame frame = GetParam();
  for (const char* sensorId : kSensorIds) {
    FullWindow w(sensorId);
    MainWindowFixture& f = w.f;
    ASSERT_TRUE(f.dlg->CommandEntryMode());
    const QSize initial = f.dlg->size();
    const QSize smallest = SmallestClient(initial, frame);
    // The offscreen platform draws no frame, so its own minimum would hold the client at two
    // thirds; the window manager's frame lets it go lower.
    f.dlg->setMinimumSize(smallest);
    // Every pixel from the smallest client up to two thirds of the designed one, where fonts
    // stop shrinking and each row's rounding falls differently, then each direction alone.
    const QSize twoThirds = initial * 2 / 3;
    std::vector<QSize> sizes;
    for (int dy = 0; smallest.height() + dy <= twoThirds.height(); ++dy) {
      sizes.push_back({smallest.width(), smallest.height() + dy});
      sizes.push_back({std::min(smallest.width() + dy, twoThirds.width()), smallest.height() + dy});
      sizes.push_back({twoThirds.width() + dy, smallest.height() + dy});
    }
    for (int dx = 0; smallest.width() + dx <= twoThirds.width(); ++dx)
      sizes.push_back({smallest.width() + dx, smallest.height()});
    for (const QSize size : sizes) {
      f.dlg->resize(size);
      ASSERT_EQ(f.dlg->size(), size);
      SCOPED_TRACE(QStringLiteral("%1 at %2x%3").arg(sensorId).arg(size.width()).arg(size.height()).toStdString());
      const QStringList faults = AllTextFaults(*f.dlg);
      EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    }
  }
}

// No frame, thin borders with a low to a tall title bar, and borders as thick as a sizing
// frame; a Windows 10 title bar with its borders is about 39 px.
INSTANTIATE_TEST_SUITE_P(Frames, TextFitWithFrame,
                         testing::Values(WindowFrame{0, 0}, WindowFrame{2, 10}, WindowFrame{2, 20},
                                         WindowFrame{4, 30}, WindowFrame{16, 39}, WindowFrame{2, 40},
                                         WindowFrame{8, 40}, WindowFrame{16, 40}),
                         [](const testing::TestParamInfo<WindowFrame>& info) {
                           return "Frame" + std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height);
                         });

}  // namespace
}  // namespace zentrel::test
