/*
 * Tests ResizableDialog with the main dialog template and layout. SetUp records the designed
 * client rectangle and every child's rectangle once. Every later expectation is derived from those
 * initial rectangles through ScalesForClient and PlaceScaled, never from the previous size. The
 * tests cover scaling and clamping of controls, fonts that follow the smaller of the two
 * proportions, a minimum track size of two thirds of the window, minimised sizes being ignored,
 * and WM_DPICHANGED rescaling the design itself.
 */
#include "ui/win32/resizable.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/ui_win32/window_fixture.h"

namespace zentrel::win32::test {
namespace {

class MainLayoutDialog : public ResizableDialog {
public:
  // Runs the real main dialog design through ResizableDialog, so the tests see the layout the
  // program uses.
  MainLayoutDialog() : ResizableDialog(kMainTemplate, kMainLayout) {}
};

class ResizableTest : public WindowTest {
protected:
  void SetUp() override {
    WindowTest::SetUp();
    if (IsSkipped()) return;
    // The dialog is created without an owner. The rectangles captured right after creation are the
    // reference for every test.
    hwnd_ = dialog_.Create(nullptr);
    ASSERT_NE(hwnd_, nullptr);
    GetClientRect(hwnd_, &initialClient_);
    // Only direct children are walked, and each rectangle is taken in dialog client coordinates
    // through ClientRectOf.
    for (HWND c = GetWindow(hwnd_, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) initial_.push_back({c, ClientRectOf(c)});
  }
  // Gives the dialog a client area of cx x cy.
  void SetClientSize(int cx, int cy) {
    RECT window{}, client{};
    GetWindowRect(hwnd_, &window);
    GetClientRect(hwnd_, &client);
    // The frame is the window size minus the client size, and adding it back makes the client
    // exactly cx x cy. For example, a 400 px window with a 384 px client gives frameX 16, so cx
    // 480 needs a 496 px window.
    const int frameX = (window.right - window.left) - client.right;
    const int frameY = (window.bottom - window.top) - client.bottom;
    SetWindowPos(hwnd_, nullptr, 0, 0, cx + frameX, cy + frameY, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  static int FontHeight(HWND control) {
    LOGFONTW lf{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof(lf), &lf);
    // lfHeight may be negative (a character height), so only its magnitude is compared.
    return std::abs(lf.lfHeight);
  }
  HWND Item(int id) const { return GetDlgItem(hwnd_, id); }

  MainLayoutDialog dialog_;
  HWND hwnd_ = nullptr;
  RECT initialClient_{};
  std::vector<std::pair<HWND, RECT>> initial_;
};

TEST_F(ResizableTest, ControlsScaleFromTheirInitialRectanglesAndStayInside) {
  const int w = initialClient_.right, h = initialClient_.bottom;
  struct Case {
    float sx, sy;
  } cases[] = {{1.25f, 1.25f}, {1.375f, 1.0f}, {0.75f, 0.8f}, {1.0f, 1.0f}};  // within a 1024 x 768 screen
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sx << " x " << c.sy);
    // The float product is truncated. For example, a 384 px client at 1.375 gives 528.
    const int cx = static_cast<int>(static_cast<float>(w) * c.sx), cy = static_cast<int>(static_cast<float>(h) * c.sy);
    SetClientSize(cx, cy);
    RECT client{};
    GetClientRect(hwnd_, &client);
    ASSERT_EQ(client.right, cx);
    ASSERT_EQ(client.bottom, cy);
    // The result is dereferenced without a check, so these sizes are taken to always yield scales.
    const LayoutScales scales = *ScalesForClient(cx, cy, w, h);
    for (const auto& [control, rect] : initial_) {
      // The expectation starts from the initial rectangle, so each case is checked independently
      // of the size before it.
      const LayoutRect expected = PlaceScaled({rect.left, rect.top, rect.right, rect.bottom}, 0, scales);
      const RECT actual = ClientRectOf(control);
      EXPECT_EQ(actual.left, expected.left);
      EXPECT_EQ(actual.top, expected.top);
      EXPECT_EQ(actual.right, expected.right);
      EXPECT_EQ(actual.bottom, expected.bottom);
      EXPECT_GE(actual.left, 0);
      EXPECT_GE(actual.top, 0);
      EXPECT_LE(actual.right, cx);
      EXPECT_LE(actual.bottom, cy);
    }
  }
  // Back at the designed size every control is exactly where it started: no rounding piles up.
  for (const auto& [control, rect] : initial_) {
    // The last case is 1.0 x 1.0, so this compares against the designed rectangles exactly.
    const RECT actual = ClientRectOf(control);
    EXPECT_TRUE(EqualRect(&actual, &rect));
  }
}

TEST_F(ResizableTest, FontsFollowTheSmallerProportion) {
  HWND label = Item(kIdStatus), level = Item(kIdLevel);
  // Index 0 of ScaledFontHeights is used for the status label and index 2 for the level display.
  const int base = FontHeight(label);
  ASSERT_GT(base, 0);
  // The level display reads at 2.25 times the dialog font.
  EXPECT_EQ(FontHeight(level), std::abs(ScaledFontHeights(base, 1.0f)[2]));

  // Only the width grows, so the smaller proportion is still 1.0 and the font must not change.
  SetClientSize(initialClient_.right * 5 / 4, initialClient_.bottom);  // wider only
  EXPECT_EQ(FontHeight(label), base);

  SetClientSize(initialClient_.right * 5 / 4, initialClient_.bottom * 5 / 4);
  // Both sides grow by 5/4, so the font scale is about 1.25 and both fonts follow it.
  const float scale = dialog_.Layout().Scales().FontScale();
  EXPECT_NEAR(scale, 1.25f, 0.01f);
  EXPECT_EQ(FontHeight(label), std::abs(ScaledFontHeights(base, scale)[0]));
  EXPECT_EQ(FontHeight(level), std::abs(ScaledFontHeights(base, scale)[2]));

  // Returning to the designed size must restore the original font height exactly.
  SetClientSize(initialClient_.right, initialClient_.bottom);
  EXPECT_EQ(FontHeight(label), base);
}

TEST_F(ResizableTest, TheWindowKeepsTwoThirdsOfItsSizeAtLeast) {
  RECT window{};
  GetWindowRect(hwnd_, &window);
  const int w = window.right - window.left, h = window.bottom - window.top;
  MINMAXINFO info{};
  // A zeroed MINMAXINFO is sent directly, and the dialog must fill ptMinTrackSize with integer two
  // thirds of its window size. For example, 600 * 2 / 3 = 400.
  SendMessageW(hwnd_, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.ptMinTrackSize.x, w * 2 / 3);
  EXPECT_EQ(info.ptMinTrackSize.y, h * 2 / 3);
  // Sizes set by another program obey it as well.
  SetWindowPos(hwnd_, nullptr, 0, 0, 50, 40, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  GetWindowRect(hwnd_, &window);
  EXPECT_EQ(window.right - window.left, w * 2 / 3);
  EXPECT_EQ(window.bottom - window.top, h * 2 / 3);
}

TEST_F(ResizableTest, MinimisingLeavesTheLayoutAlone) {
  SetClientSize(initialClient_.right * 5 / 4, initialClient_.bottom * 5 / 4);
  const RECT before = ClientRectOf(Item(kIdTab));
  // SIZE_MINIMIZED comes with a zero size in lParam. If that size were laid out, every control
  // would collapse.
  SendMessageW(hwnd_, WM_SIZE, SIZE_MINIMIZED, 0);
  const RECT after = ClientRectOf(Item(kIdTab));
  EXPECT_TRUE(EqualRect(&before, &after));
}

// A move to a screen with 1.25 times the resolution: the window takes the size the system suggests
// and everything in it, fonts and the smallest size included, grows with it.
TEST_F(ResizableTest, AChangeOfResolutionScalesTheDesignItself) {
  RECT window{};
  GetWindowRect(hwnd_, &window);
  const int w = window.right - window.left, h = window.bottom - window.top;
  const int base = FontHeight(Item(kIdStatus));
  const UINT dpi = GetDpiForWindow(hwnd_);
  ASSERT_GT(dpi, 0u);
  // Integer arithmetic, for example 96 * 5 / 4 = 120.
  const UINT newDpi = dpi * 5 / 4;
  // The client area 1.25 times as large inside the same frame.
  const int frameX = w - initialClient_.right, frameY = h - initialClient_.bottom;
  // The suggested rectangle keeps the window's origin and frame, with a client 5/4 as large.
  RECT suggested{window.left, window.top, window.left + initialClient_.right * 5 / 4 + frameX,
                 window.top + initialClient_.bottom * 5 / 4 + frameY};
  SendMessageW(hwnd_, WM_DPICHANGED, MAKEWPARAM(newDpi, newDpi), reinterpret_cast<LPARAM>(&suggested));
  RECT client{};
  GetClientRect(hwnd_, &client);
  EXPECT_EQ(client.right, initialClient_.right * 5 / 4);
  // Font heights are only compared within a pixel or two, because scaled heights round.
  EXPECT_NEAR(FontHeight(Item(kIdStatus)), base * 5 / 4, 1);
  EXPECT_NEAR(FontHeight(Item(kIdLevel)), std::abs(ScaledFontHeights(base, 1.25f)[2]), 2);
  MINMAXINFO info{};
  SendMessageW(hwnd_, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  // The minimum now follows the suggested size, not the size the dialog was created at.
  EXPECT_NEAR(info.ptMinTrackSize.x, (suggested.right - suggested.left) * 2 / 3, 2);  // two thirds of the new size
  for (const auto& [control, rect] : initial_) {
    const RECT actual = ClientRectOf(control);
    // Left and bottom edges must scale by 5/4 within 1 px, while right edges only have to stay
    // inside the client.
    EXPECT_NEAR(actual.left, rect.left * 5 / 4, 1);
    EXPECT_NEAR(actual.bottom, rect.bottom * 5 / 4, 1);
    EXPECT_LE(actual.right, client.right);
  }
  // Widening alone at the new resolution keeps the new font.
  SetClientSize(client.right * 9 / 8, client.bottom);
  EXPECT_NEAR(FontHeight(Item(kIdStatus)), base * 5 / 4, 1);
}

}  // namespace
}  // namespace zentrel::win32::test
