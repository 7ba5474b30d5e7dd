/*
 * Works out the rectangle a picture takes inside a button. The button's proportions are divided by
 * the pixel aspect and compared with the picture's, and the picture then spans the axis it fills
 * and is centred on the other.
 */
#include "ui/behaviour/picture_fit.h"

namespace zentrel {

LayoutRect FitPicture(const LayoutRect& button, int imageWidth, int imageHeight, float pixelAspect) {
  const int w = button.Width(), h = button.Height();
  // Empty sizes and a pixel aspect that is not positive give back the button itself; the negated
  // comparison also turns away NaN.
  if (imageWidth <= 0 || imageHeight <= 0 || w <= 0 || h <= 0 || !(pixelAspect > 0)) return button;
  const float corrected = (static_cast<float>(w) / static_cast<float>(h)) / pixelAspect;
  const float imageAspect = static_cast<float>(imageWidth) / static_cast<float>(imageHeight);
  LayoutRect dest = button;
  // Example: a button 0..200 by 0..100, an image 100x100 and pixel aspect 1 give 2 > 1, so width =
  // 100, left = 50 and right = 150.
  if (corrected > imageAspect) {  // the button is wider than the picture
    const int width = static_cast<int>(static_cast<double>(static_cast<float>(h) * imageAspect) + 0.5);
    dest.left = button.left + (w - width) / 2;
    dest.right = dest.left + width;
  } else {
    const int height = static_cast<int>(static_cast<double>(static_cast<float>(w) / imageAspect) + 0.5);
    dest.top = button.top + (h - height) / 2;
    dest.bottom = dest.top + height;
  }
  return dest;
}

}  // namespace zentrel
