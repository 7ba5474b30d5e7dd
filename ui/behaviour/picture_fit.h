#pragma once
// Where a picture goes in a button: as large as fits with its proportions kept, centred on the
// other axis. pixelAspect is the display's horizontal over vertical resolution, so the picture
// keeps its shape on a screen whose pixels are not square.
#include "ui/behaviour/resize_layout.h"

namespace zentrel {

LayoutRect FitPicture(const LayoutRect& button, int imageWidth, int imageHeight, float pixelAspect);

}  // namespace zentrel
