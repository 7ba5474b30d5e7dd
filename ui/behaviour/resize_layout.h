#pragma once
// The arithmetic of a resizable dialog: the scales a new client size gives, where a recorded
// control goes at those scales, the heights of the three scaled fonts, and the smallest size the
// window may be dragged to. Controls are always placed from their initial rectangles, so
// repeated resizing never accumulates rounding.
#include <array>
#include <cstdint>
#include <optional>

namespace zentrel {

struct LayoutRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool operator==(const LayoutRect&) const = default;
};

struct LayoutScales {
  float horizontal = 1.0f;
  float vertical = 1.0f;
  // Fonts follow the smaller proportion, so widening alone leaves them as they are.
  float FontScale() const { return horizontal < vertical ? horizontal : vertical; }
};

// The scales for client size cx x cy of a dialog designed at initialCx x initialCy, each at
// least 0.5; nothing when the designed size is empty (a dialog not laid out yet).
std::optional<LayoutScales> ScalesForClient(int cx, int cy, int initialCx, int initialCy);

// Where a control recorded at `initial` with layout `flags` goes. The edges the flags name
// follow the extra size first (0 in every dialog of this program, so all controls scale).
LayoutRect PlaceScaled(const LayoutRect& initial, uint32_t flags, LayoutScales scales, int extraWidth = 0,
                       int extraHeight = 0);

// The font of a layout entry: 0 the dialog font, 1 and 2 the fonts 1.5 and 2.25 times as high,
// 3 the unscaled base font.
int LayoutFontIndex(uint32_t flags);
constexpr int kBaseFontIndex = 3;

// Heights (as the font's own height value, sign kept) of fonts 0, 1 and 2 at `scale` of the
// base height. Shrinking stops at kReadableFontHeight (or the base height when it is smaller):
// the templates leave room for text that shrinks less than its frame.
std::array<int, 3> ScaledFontHeights(int baseHeight, float scale);
constexpr int kReadableFontHeight = 9;

// The smallest window the user may drag to: two thirds of the designed size.
struct LayoutSize {
  int width = 0, height = 0;
};
LayoutSize MinimumTrackSize(int initialWidth, int initialHeight);
// The smallest size of a window whose fonts do not shrink with it (the tank calibration and
// history windows): its designed size, for which its texts were laid out; it only grows.
LayoutSize FixedFontMinimumSize(int initialWidth, int initialHeight);

// A window `width` x `height` centred on its owner's rectangle, moved (and if need be shrunk)
// into the work area of the owner's screen.
LayoutRect CentredOn(const LayoutRect& owner, int width, int height, const LayoutRect& workArea);

}  // namespace zentrel
