// The resizable layout on real widgets (controls placed from their recorded rectangles, fonts by
// the smaller proportion, the minimum size), the tab control's bar and pages, and the picture button.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTabBar>
#include <cerrno>
#include <map>

#include "ui/qt/picture_button.h"
#include "ui/qt/resizable.h"
#include "ui_fakes.h"

namespace zentrel::test {
namespace {

TEST(PngButton, LoadsTheLogoWithAlpha) {
  // 230 is the picture's id. Loading sets LastError to 0 and gives a 591×591 image with alpha.
  CPNGButton button(230);
  ASSERT_TRUE(button.HasImage());
  EXPECT_EQ(button.LastError(), 0);
  EXPECT_EQ(button.Image().size(), QSize(591, 591));
  EXPECT_TRUE(button.Image().hasAlphaChannel());
  // At 123×110 the corner pixel (1, 1) keeps the palette's Button colour, while the middle pixel
  // (61, 55) is covered by the picture.
  button.resize(123, 110);
  QImage shot = button.grab().toImage();
  // The corners are outside the round logo: plain button face.
  EXPECT_EQ(shot.pixelColor(1, 1), button.palette().color(QPalette::Button));
  EXPECT_NE(shot.pixelColor(61, 55), button.palette().color(QPalette::Button));
}

TEST(PngButton, MissingPictureLeavesAPlainFace) {
  // Id 4242 has no picture. LastError is ENOENT, and even the middle of the face is plain Button
  // colour.
  CPNGButton button(4242);
  EXPECT_FALSE(button.HasImage());
  EXPECT_EQ(button.LastError(), ENOENT);
  button.resize(50, 40);
  QImage shot = button.grab().toImage();
  EXPECT_EQ(shot.pixelColor(25, 20), button.palette().color(QPalette::Button));
}

// Each recorded control is keyed by its pointer, so two maps compare control by control.
std::map<QWidget*, QRect> Geometries(const CResizableDialog& dlg) {
  std::map<QWidget*, QRect> out;
  for (QWidget* w : dlg.RecordedControls()) out[w] = w->geometry();
  return out;
}

TEST(ResizableDialog, RestoringTheInitialSizeRestoresEveryRectangleAndFont) {
  MainWindowFixture f;
  f.dlg->show();
  CResizableDialog* pages[] = {f.dlg->Tab()->Pages()[0].page, f.dlg->Tab()->Pages()[1].page};
  const QSize initial = f.dlg->size();
  ASSERT_EQ(initial, f.dlg->InitialClientSize());
  const auto before = Geometries(*f.dlg);
  std::map<QWidget*, QRect> pageBefore;
  for (auto* p : pages) p->show();  // a hidden page lays itself out when it is shown
  for (auto* p : pages)
    for (auto [w, r] : Geometries(*p)) pageBefore[w] = r;
  // More than 30 controls, each placed exactly at its recorded rectangle at the first size.
  ASSERT_GT(before.size(), 30u);
  for (auto [w, r] : before) EXPECT_EQ(r, f.dlg->InitialRect(w));
  const int baseHeight = CResizableFontSet::Instance().Height(0);
  auto* status = f.dlg->Item(kIdStatus);

  // Three sizes of mixed proportions, the last off by a few pixels so that rounding is exercised.
  // Every one of them must move some control.
  const QSize sizes[] = {{initial.width() * 17 / 10, initial.height() * 13 / 10},
                         {initial.width() * 4 / 5, initial.height() * 19 / 10},
                         {initial.width() * 3 / 2 + 7, initial.height() * 3 / 2 + 3}};
  for (QSize s : sizes) {
    f.dlg->resize(s);
    EXPECT_NE(Geometries(*f.dlg), before);
  }
  // The last size is about 1.5 times in both directions, so the fonts grew.
  EXPECT_GT(status->font().pixelSize(), baseHeight);

  // Back at the first size, every rectangle and font must equal its starting value, with no drift
  // left by the sizes visited. Pages are hidden and shown so that they lay themselves out again.
  f.dlg->resize(initial);
  EXPECT_EQ(Geometries(*f.dlg), before);
  for (auto* p : pages) {
    p->hide();
    p->show();
  }
  for (auto* p : pages)
    for (auto [w, r] : Geometries(*p)) EXPECT_EQ(r, pageBefore[w]) << ControlId(w);
  EXPECT_EQ(CResizableFontSet::Instance().Height(0), baseHeight);
  EXPECT_EQ(status->font().pixelSize(), baseHeight);
  // Both scales are exactly 1.0 again, so no leftover factor remains from the earlier sizes.
  EXPECT_FLOAT_EQ(f.dlg->HorizontalScale(), 1.0f);
  EXPECT_FLOAT_EQ(f.dlg->VerticalScale(), 1.0f);
}

TEST(ResizableDialog, ControlsScaleInProportion) {
  MainWindowFixture f;
  f.dlg->show();
  const QSize initial = f.dlg->size();
  f.dlg->resize(initial.width() * 2, initial.height() * 2);
  QWidget* tab = f.dlg->Item(kIdTab);
  QRect r0 = f.dlg->InitialRect(tab);
  // Doubling both directions doubles the tab's recorded rectangle exactly and sets the font scale
  // to 2.
  EXPECT_EQ(tab->geometry(), QRect(r0.x() * 2, r0.y() * 2, r0.width() * 2, r0.height() * 2));
  EXPECT_FLOAT_EQ(CResizableFontSet::Instance().Scale(), 2.0f);
}

TEST(ResizableDialog, PagesKeepRepaintingAfterAResize) {
  MainWindowFixture f;
  f.dlg->show();
  CResizableDialog* page = f.dlg->Tab()->CurrentPage();
  ASSERT_NE(page, nullptr);
  // After a resize, drawing stays enabled on the dialog, the page and every control, and the page
  // fills the tab's display area.
  f.dlg->resize(f.dlg->width() * 3 / 2, f.dlg->height() * 3 / 2);
  EXPECT_TRUE(f.dlg->updatesEnabled());
  EXPECT_TRUE(page->updatesEnabled());
  for (QWidget* w : page->RecordedControls()) EXPECT_TRUE(w->updatesEnabled()) << ControlId(w);
  EXPECT_EQ(page->geometry(), f.dlg->Tab()->DisplayArea());
}

TEST(ResizableDialog, WideningAloneLeavesFontsAlone) {
  MainWindowFixture f;
  f.dlg->show();
  const QSize initial = f.dlg->size();
  QWidget* status = f.dlg->Item(kIdStatus);
  const int fontBefore = status->font().pixelSize();
  const int widthBefore = status->width();
  // Only the width doubles. Fonts follow the smaller proportion, here 1.0, so the status field
  // widens while its pixel size stays the same.
  f.dlg->resize(initial.width() * 2, initial.height());
  EXPECT_GT(status->width(), widthBefore);
  EXPECT_EQ(status->font().pixelSize(), fontBefore);
  EXPECT_FLOAT_EQ(CResizableFontSet::Instance().Scale(), 1.0f);
}

TEST(ResizableDialog, LevelDisplayUsesTheFont225TimesAsHigh) {
  MainWindowFixture f;
  f.dlg->show();
  auto& set = CResizableFontSet::Instance();
  QWidget* level = f.dlg->Item(kIdLevel);
  const int base = set.BaseHeight();
  // Font set 2 is 2.25 times the base height, then scaled. For a base of 16 that is 36, and at 1.5
  // it is 16 × 3.375 = 54, which is the 1.5³ expected below.
  EXPECT_EQ(level->font().pixelSize(), static_cast<int>(static_cast<float>(base) * 2.25f));
  EXPECT_EQ(level->font().pixelSize(), set.Height(2));
  const QSize initial = f.dlg->size();
  f.dlg->resize(initial.width() * 3 / 2, initial.height() * 3 / 2);
  EXPECT_EQ(level->font().pixelSize(), set.Height(2));
  EXPECT_EQ(set.Height(2), static_cast<int>(static_cast<float>(base) * 1.5f * 1.5f * 1.5f));
}

TEST(ResizableDialog, MinimumSizeIsTwoThirdsAndScalesStopAtOneHalf) {
  MainWindowFixture f;
  f.dlg->show();
  const QSize initial = f.dlg->InitialClientSize();
  // Two thirds of the whole window, frame included, not of its client area.
  const QSize window = f.dlg->frameGeometry().size();
  ASSERT_NE(window, initial) << "the platform draws no frame, so client and window cannot be told apart";
  // Asked for 10×10, the window stops at its minimum, two thirds of the frame's size. A 900×600
  // frame, for example, stops at 600×400.
  f.dlg->resize(10, 10);
  EXPECT_EQ(f.dlg->frameGeometry().size(), QSize(window.width() * 2 / 3, window.height() * 2 / 3));
  EXPECT_EQ(f.dlg->size(), f.dlg->minimumSize());
  // Sized by other means below one half: the scale is raised to 0.5.
  f.dlg->setMinimumSize(0, 0);
  // With no minimum size, a quarter of the width and a third of the height both clamp their scales
  // to 0.5.
  f.dlg->resize(initial.width() / 4, initial.height() / 3);
  EXPECT_FLOAT_EQ(f.dlg->HorizontalScale(), 0.5f);
  EXPECT_FLOAT_EQ(f.dlg->VerticalScale(), 0.5f);
}

TEST(ResizableTab, PageListPositionsAndTabs) {
  MainWindowFixture f;  // fuel sensor: pages 0 and 1 shown, 2 and 3 hidden
  CResizableTabCtrl* tab = f.dlg->Tab();
  const struct {
    int index;
    int visibleIndex;
  } visible[] = {{-1, -1}, {0, 0}, {1, 1}, {2, -1}, {3, -1}, {4, -1}};
  // VisibleIndex maps a page to its tab position and PageIndex maps back. Hidden pages and indexes
  // out of range give -1.
  for (auto c : visible) EXPECT_EQ(tab->VisibleIndex(c.index), c.visibleIndex) << c.index;
  const struct {
    int tab;
    int page;
  } pages[] = {{-1, -1}, {0, 0}, {1, 1}, {2, -1}};
  for (auto c : pages) EXPECT_EQ(tab->PageIndex(c.tab), c.page) << c.tab;

  // Page 3 is appended as tab 2, because pages 2 and 3 had no tab before.
  tab->ShowPage(3, true);
  EXPECT_EQ(tab->VisibleIndex(3), 2);
  EXPECT_EQ(tab->PageIndex(2), 3);
  EXPECT_EQ(tab->Bar()->tabText(2), QStringLiteral("Все параметры"));
  // Showing a page that is already shown adds no second tab.
  tab->ShowPage(3, true);  // already shown: nothing changes
  EXPECT_EQ(tab->Bar()->count(), 3);
}

TEST(ResizableTab, HidingTheFirstCurrentTabSelectsTheNextPage) {
  MainWindowFixture f;
  f.dlg->show();
  CResizableTabCtrl* tab = f.dlg->Tab();
  ASSERT_EQ(tab->Bar()->currentIndex(), 0);
  // Hiding the current first page puts page 1 at tab 0, and page 1 is shown in its place.
  tab->ShowPage(0, false);
  EXPECT_EQ(tab->Bar()->currentIndex(), 0);
  EXPECT_EQ(tab->PageIndex(0), 1);
  EXPECT_TRUE(tab->Pages()[1].page->isVisible());
  EXPECT_FALSE(tab->Pages()[0].page->isVisible());
}

TEST(ResizableTab, HidingACurrentLaterTabSelectsTheOneBefore) {
  MainWindowFixture f;
  f.dlg->show();
  CResizableTabCtrl* tab = f.dlg->Tab();
  tab->ShowPage(3, true);
  tab->SelectPage(3);
  EXPECT_TRUE(tab->Pages()[3].page->isVisible());
  // Page 3, current at tab 2, is hidden, so the tab before it (page 1) becomes current.
  tab->ShowPage(3, false);
  EXPECT_EQ(tab->Bar()->currentIndex(), 1);
  EXPECT_TRUE(tab->Pages()[1].page->isVisible());
  // Page 2 has no tab, so selecting it is ignored.
  tab->SelectPage(2);  // hidden: nothing happens
  EXPECT_EQ(tab->Bar()->currentIndex(), 1);
}

TEST(ResizableTab, UserTabChoiceShowsThatPage) {
  MainWindowFixture f;
  f.dlg->show();
  CResizableTabCtrl* tab = f.dlg->Tab();
  // Changing the bar's index alone must switch the shown page and place it in the display area.
  tab->Bar()->setCurrentIndex(1);  // as a click on the tab does
  EXPECT_TRUE(tab->Pages()[1].page->isVisible());
  EXPECT_FALSE(tab->Pages()[0].page->isVisible());
  EXPECT_EQ(tab->Pages()[1].page->geometry(), tab->DisplayArea());
}

TEST(ResizableTab, UserTabChoiceStaysWhenAnotherPageIsShownOrHidden) {
  MainWindowFixture f;
  f.dlg->show();
  CResizableTabCtrl* tab = f.dlg->Tab();
  tab->Bar()->setCurrentIndex(1);  // as a click on the tab does
  // Page 3 gets a tab after the current one, so the user's choice of page 1 stays.
  tab->ShowPage(3, true);
  EXPECT_EQ(tab->Bar()->currentIndex(), 1);
  EXPECT_EQ(tab->CurrentPage(), tab->Pages()[1].page);
  // A tab before the current one goes: the current position stays, now the page after it.
  tab->ShowPage(0, false);
  EXPECT_EQ(tab->Bar()->currentIndex(), 1);
  EXPECT_EQ(tab->CurrentPage(), tab->Pages()[3].page);
  EXPECT_TRUE(tab->Pages()[3].page->isVisible());
  EXPECT_FALSE(tab->Pages()[1].page->isVisible());
}

}  // namespace
}  // namespace zentrel::test
