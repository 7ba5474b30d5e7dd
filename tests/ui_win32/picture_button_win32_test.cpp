#include "ui/win32/picture_button.h"

#include <gtest/gtest.h>

#include "tests/ui_win32/window_fixture.h"

namespace zentrel::win32::test {
namespace {

using PictureButtonTest = WindowTest;

// Draws the button into a bitmap of w x h and returns the pixel colours at the given points.
std::vector<COLORREF> DrawAndSample(PictureButton& button, int w, int h, std::initializer_list<POINT> points) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
  HGDIOBJ old = SelectObject(dc, bitmap);
  DRAWITEMSTRUCT item{};
  item.CtlType = ODT_BUTTON;
  item.hDC = dc;
  item.rcItem = {0, 0, w, h};
  button.Draw(item);
  std::vector<COLORREF> out;
  for (POINT p : points) out.push_back(GetPixel(dc, p.x, p.y));
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return out;
}

TEST_F(PictureButtonTest, TheLogoIsDecodedFromTheResources) {
  PictureButton button;
  ASSERT_TRUE(button.Load(230)) << button.LastError();
  EXPECT_EQ(button.Width(), 591u);
  EXPECT_EQ(button.Height(), 591u);
  EXPECT_EQ(button.LastError(), 0u);
}

TEST_F(PictureButtonTest, AMissingPictureLeavesAPlainFaceAndTheError) {
  PictureButton button;
  EXPECT_FALSE(button.Load(231));
  EXPECT_NE(button.LastError(), 0u);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  for (COLORREF c : DrawAndSample(button, 40, 30, {{1, 1}, {20, 15}, {38, 28}})) EXPECT_EQ(c, face);
}

TEST_F(PictureButtonTest, TheRoundLogoIsCentredInAWideButton) {
  PictureButton button;
  ASSERT_TRUE(button.Load(230));
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  // 200 x 100: the picture is the middle 100 x 100; the strips beside it stay button face, its
  // centre is the drawing.
  const std::vector<COLORREF> c = DrawAndSample(button, 200, 100, {{10, 50}, {190, 50}, {100, 50}, {100, 70}});
  EXPECT_EQ(c[0], face);
  EXPECT_EQ(c[1], face);
  EXPECT_TRUE(c[2] != face || c[3] != face);
}

}  // namespace
}  // namespace zentrel::win32::test
