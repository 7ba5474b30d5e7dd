#include "ui/win32/picture_button.h"

#include "ui/behaviour/picture_fit.h"

namespace zentrel::win32 {

namespace {

template <class T>
void ReleaseCom(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

}  // namespace

PictureButton::~PictureButton() {
  if (scaled_) DeleteObject(scaled_);
  ReleaseCom(picture_);
  ReleaseCom(factory_);
}

void PictureButton::Fail(DWORD error) { lastError_ = error ? error : ERROR_INVALID_DATA; }

bool PictureButton::Load(int resourceId) {
  HMODULE module = GetModuleHandleW(nullptr);
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(resourceId), MAKEINTRESOURCEW(10));  // RT_RCDATA
  const DWORD size = found ? SizeofResource(module, found) : 0;
  const void* bytes = size ? LockResource(LoadResource(module, found)) : nullptr;
  if (!bytes) {
    Fail(GetLastError());
    return false;
  }
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                              reinterpret_cast<void**>(&factory_)))) {
    Fail(GetLastError());
    return false;
  }
  IWICStream* stream = nullptr;
  IWICBitmapDecoder* decoder = nullptr;
  IWICBitmapFrameDecode* frame = nullptr;
  IWICFormatConverter* converter = nullptr;
  HRESULT hr = factory_->CreateStream(&stream);
  if (SUCCEEDED(hr)) hr = stream->InitializeFromMemory(static_cast<BYTE*>(const_cast<void*>(bytes)), size);
  if (SUCCEEDED(hr))
    hr = factory_->CreateDecoderFromStream(stream, nullptr, WICDecodeMetadataCacheOnLoad, &decoder);
  if (SUCCEEDED(hr)) hr = decoder->GetFrame(0, &frame);
  if (SUCCEEDED(hr)) hr = factory_->CreateFormatConverter(&converter);
  if (SUCCEEDED(hr))
    hr = converter->Initialize(frame, GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                               WICBitmapPaletteTypeCustom);
  if (SUCCEEDED(hr)) hr = factory_->CreateBitmapFromSource(converter, WICBitmapCacheOnLoad, &picture_);
  if (SUCCEEDED(hr)) hr = picture_->GetSize(&width_, &height_);
  ReleaseCom(converter);
  ReleaseCom(frame);
  ReleaseCom(decoder);
  ReleaseCom(stream);
  if (FAILED(hr)) {
    ReleaseCom(picture_);
    Fail(static_cast<DWORD>(hr));
    return false;
  }
  return true;
}

HBITMAP PictureButton::ScaledBitmap(int w, int h) {
  if (scaled_ && scaledWidth_ == w && scaledHeight_ == h) return scaled_;
  if (scaled_) DeleteObject(scaled_);
  scaled_ = nullptr;
  IWICBitmapScaler* scaler = nullptr;
  if (FAILED(factory_->CreateBitmapScaler(&scaler))) return nullptr;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;  // top-down, as WIC copies rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  const UINT stride = static_cast<UINT>(w) * 4;
  if (bitmap && SUCCEEDED(scaler->Initialize(picture_, static_cast<UINT>(w), static_cast<UINT>(h),
                                             WICBitmapInterpolationModeFant)) &&
      SUCCEEDED(scaler->CopyPixels(nullptr, stride, stride * static_cast<UINT>(h), static_cast<BYTE*>(bits)))) {
    scaled_ = bitmap;
    scaledWidth_ = w;
    scaledHeight_ = h;
  } else if (bitmap) {
    DeleteObject(bitmap);
  }
  ReleaseCom(scaler);
  return scaled_;
}

void PictureButton::Draw(const DRAWITEMSTRUCT& item) {
  const RECT& r = item.rcItem;
  FillRect(item.hDC, &r, GetSysColorBrush(COLOR_BTNFACE));
  if (!picture_) return;
  const float pixelAspect =
      static_cast<float>(GetDeviceCaps(item.hDC, LOGPIXELSX)) / static_cast<float>(GetDeviceCaps(item.hDC, LOGPIXELSY));
  const LayoutRect dest =
      FitPicture({r.left, r.top, r.right, r.bottom}, static_cast<int>(width_), static_cast<int>(height_), pixelAspect);
  if (dest.Width() <= 0 || dest.Height() <= 0) return;
  HBITMAP bitmap = ScaledBitmap(dest.Width(), dest.Height());
  if (!bitmap) return;
  HDC source = CreateCompatibleDC(item.hDC);
  HGDIOBJ previous = SelectObject(source, bitmap);
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  AlphaBlend(item.hDC, dest.left, dest.top, dest.Width(), dest.Height(), source, 0, 0, dest.Width(), dest.Height(),
             blend);
  SelectObject(source, previous);
  DeleteDC(source);
}

}  // namespace zentrel::win32
