#pragma once
// An off-screen picture drawn with GDI and written as PNG through the Windows Imaging Component,
// which every Windows has: no image library to ship.
#include <windows.h>

#include <string>

namespace zentrel::win32 {

class CBitmapCanvas {
public:
  CBitmapCanvas(int width, int height);
  ~CBitmapCanvas();
  CBitmapCanvas(const CBitmapCanvas&) = delete;
  CBitmapCanvas& operator=(const CBitmapCanvas&) = delete;

  bool Valid() const { return bits_ != nullptr; }
  HDC Dc() const { return dc_; }
  // False when the file could not be written.
  bool SavePng(const std::wstring& path) const;

private:
  int width_;
  int height_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  void* bits_ = nullptr;
};

}  // namespace zentrel::win32
