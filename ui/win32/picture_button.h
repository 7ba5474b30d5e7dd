#pragma once
// The picture on an owner-drawn button: a PNG from the program's resources, decoded once with
// WIC, drawn scaled to fit with its proportions on the button face. A picture that cannot be
// loaded leaves a plain button face; the Win32 error is kept.
#include <windows.h>

#include <wincodec.h>

#include <cstdint>

namespace zentrel::win32 {

class PictureButton {
public:
  PictureButton() = default;
  ~PictureButton();
  PictureButton(const PictureButton&) = delete;
  PictureButton& operator=(const PictureButton&) = delete;

  // Decodes RCDATA resource `resourceId` of the program. COM must be initialised.
  bool Load(int resourceId);
  // WM_DRAWITEM for the button.
  void Draw(const DRAWITEMSTRUCT& item);

  UINT Width() const { return width_; }
  UINT Height() const { return height_; }
  DWORD LastError() const { return lastError_; }

private:
  // The picture scaled to w x h as a premultiplied 32-bit DIB, made again when the size changes.
  HBITMAP ScaledBitmap(int w, int h);
  void Fail(DWORD error);

  IWICImagingFactory* factory_ = nullptr;
  IWICBitmap* picture_ = nullptr;  // decoded in full: nothing reads the resource afterwards
  UINT width_ = 0, height_ = 0;
  HBITMAP scaled_ = nullptr;
  int scaledWidth_ = 0, scaledHeight_ = 0;
  DWORD lastError_ = 0;
};

}  // namespace zentrel::win32
