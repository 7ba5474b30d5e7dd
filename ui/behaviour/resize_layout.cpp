/*
 * The arithmetic of resizing. ScalesForClient turns a client size into a scale for each axis, and
 * PlaceScaled maps a recorded rectangle through those scales with add-half-and-truncate rounding.
 * The font, minimum-size and centring helpers complete the set. Every result is computed from
 * designed rectangles and sizes, never from a previous result.
 */
#include "ui/behaviour/resize_layout.h"

#include <algorithm>
#include <cstdlib>

#include "ui/behaviour/dialog_templates.h"

namespace zentrel {

namespace {

// Adds 0.5 and truncates, so for non-negative values 10.4 gives 10 and 10.5 gives 11.
int Scaled(float value, float scale) { return static_cast<int>(static_cast<double>(value * scale) + 0.5); }

}  // namespace

std::optional<LayoutScales> ScalesForClient(int cx, int cy, int initialCx, int initialCy) {
  if (initialCx <= 0 || initialCy <= 0) return std::nullopt;
  LayoutScales s;
  // Example: a client 100 wide for a design 400 wide gives 0.25, which is raised to 0.5.
  s.horizontal = std::max(static_cast<float>(cx) / static_cast<float>(initialCx), 0.5f);
  s.vertical = std::max(static_cast<float>(cy) / static_cast<float>(initialCy), 0.5f);
  return s;
}

LayoutRect PlaceScaled(const LayoutRect& initial, uint32_t flags, LayoutScales scales, int extraWidth,
                       int extraHeight) {
  float left = static_cast<float>(initial.left), right = static_cast<float>(initial.right);
  float top = static_cast<float>(initial.top), bottom = static_cast<float>(initial.bottom);
  // Edges move by the extra size before scaling, so the extra size is scaled along with them.
  if (flags & kLayoutLeftFollowsWidth) left += static_cast<float>(extraWidth);
  if (flags & kLayoutRightFollowsWidth) right += static_cast<float>(extraWidth);
  if (flags & kLayoutTopFollowsHeight) top += static_cast<float>(extraHeight);
  if (flags & kLayoutBottomFollowsHeight) bottom += static_cast<float>(extraHeight);
  return {Scaled(left, scales.horizontal), Scaled(top, scales.vertical), Scaled(right, scales.horizontal),
          Scaled(bottom, scales.vertical)};
}

int LayoutFontIndex(uint32_t flags) {
  // The font number sits in the bits under kLayoutFontMask, shifted down 16; any value of 3 or
  // more gives the base font.
  const int index = static_cast<int>((flags & kLayoutFontMask) >> 16);
  return index < kBaseFontIndex ? index : kBaseFontIndex;
}

std::array<int, 3> ScaledFontHeights(int baseHeight, float scale) {
  const int sign = baseHeight < 0 ? -1 : 1;
  const int readable = std::min(std::abs(baseHeight), kReadableFontHeight);
  std::array<int, 3> heights{};
  // h grows by 1.5 from the unclamped height. Example: base -12 at scale 0.5 gives 6, raised to 9,
  // so -9; then 9 gives -9; then 13.5 gives -13.
  float h = static_cast<float>(std::abs(baseHeight)) * scale;
  for (int& height : heights) {
    height = sign * std::max(static_cast<int>(h), readable);
    h = static_cast<float>(static_cast<double>(h) * 1.5);
  }
  return heights;
}

LayoutSize MinimumTrackSize(int initialWidth, int initialHeight) {
  // Integer division truncates: 500x301 gives 333x200.
  return {(initialWidth * 2) / 3, (initialHeight * 2) / 3};
}

LayoutSize FixedFontMinimumSize(int initialWidth, int initialHeight) { return {initialWidth, initialHeight}; }

LayoutRect CentredOn(const LayoutRect& owner, int width, int height, const LayoutRect& workArea) {
  width = std::min(width, workArea.Width());
  height = std::min(height, workArea.Height());
  // Width and height were capped to the work area first, so the lower bound of each clamp never
  // exceeds its upper bound. A window hanging off the area is pushed to its nearest edge.
  const int left = std::clamp(owner.left + (owner.Width() - width) / 2, workArea.left, workArea.right - width);
  const int top = std::clamp(owner.top + (owner.Height() - height) / 2, workArea.top, workArea.bottom - height);
  return {left, top, left + width, top + height};
}

}  // namespace zentrel
