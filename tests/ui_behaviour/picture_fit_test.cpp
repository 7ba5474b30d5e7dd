#include "ui/behaviour/picture_fit.h"

#include <gtest/gtest.h>

namespace zentrel {
namespace {

TEST(FitPicture, KeepsTheProportionsCentredOnTheOtherAxis) {
  struct Case {
    const char* what;
    LayoutRect button;
    int iw, ih;
    float pixelAspect;
    LayoutRect expected;
  } cases[] = {
      {"square picture in a wide button: the button's height, centred across", {0, 0, 123, 119}, 591, 591, 1.0f,
       {2, 0, 121, 119}},
      {"tall button: the button's width, centred down", {10, 20, 60, 120}, 591, 591, 1.0f, {10, 45, 60, 95}},
      {"square picture in a wider button: rounds the centring down", {0, 0, 123, 110}, 591, 591, 1.0f,
       {6, 0, 116, 110}},
      {"wide picture in a square button", {0, 0, 100, 100}, 200, 100, 1.0f, {0, 25, 100, 75}},
      {"same proportions away from the origin: the whole button", {10, 20, 110, 70}, 200, 100, 1.0f,
       {10, 20, 110, 70}},
      {"no picture: the whole button", {0, 0, 50, 40}, 0, 0, 1.0f, {0, 0, 50, 40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FitPicture(c.button, c.iw, c.ih, c.pixelAspect), c.expected);
  }
}

TEST(FitPicture, NonSquarePixelsChooseTheAxis) {
  // A 100x80 button with a square picture is wider than the picture on square pixels; on
  // pixels 1.5 times as wide as high it is the narrower one, so the picture fills its width.
  EXPECT_EQ(FitPicture({0, 0, 100, 80}, 50, 50, 1.0f), (LayoutRect{10, 0, 90, 80}));
  EXPECT_EQ(FitPicture({0, 0, 100, 80}, 50, 50, 1.5f), (LayoutRect{0, -10, 100, 90}));
  // Pixels twice as wide: the picture, at the button's width, overhangs it above and below.
  EXPECT_EQ(FitPicture({0, 0, 123, 110}, 591, 591, 2.0f), (LayoutRect{0, -6, 123, 117}));
}

}  // namespace
}  // namespace zentrel
