#include "ui/win32/log_picture.h"

#include <objbase.h>
#include <wincodec.h>

namespace zentrel::win32 {

namespace {

// Releases a COM interface at the end of the scope.
template <class T>
class CComRef {
public:
  CComRef() = default;
  ~CComRef() {
    if (p_) p_->Release();
  }
  CComRef(const CComRef&) = delete;
  CComRef& operator=(const CComRef&) = delete;
  T** operator&() { return &p_; }
  T* operator->() const { return p_; }
  T* Get() const { return p_; }

private:
  T* p_ = nullptr;
};

// COM for this thread while the picture is written; a thread that has it already keeps it.
class CComScope {
public:
  CComScope() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~CComScope() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  CComScope(const CComScope&) = delete;
  CComScope& operator=(const CComScope&) = delete;
  // A thread in the other apartment model can still use the factory.
  bool Usable() const { return SUCCEEDED(result_) || result_ == RPC_E_CHANGED_MODE; }

private:
  HRESULT result_;
};

}  // namespace

CBitmapCanvas::CBitmapCanvas(int width, int height) : width_(width), height_(height) {
  if (width <= 0 || height <= 0) return;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down rows, as the encoder takes them
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  dc_ = CreateCompatibleDC(nullptr);
  bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
  if (!bitmap_) {
    bits_ = nullptr;
    return;
  }
  old_ = SelectObject(dc_, bitmap_);
}

CBitmapCanvas::~CBitmapCanvas() {
  if (old_) SelectObject(dc_, old_);
  if (bitmap_) DeleteObject(bitmap_);
  if (dc_) DeleteDC(dc_);
}

bool CBitmapCanvas::SavePng(const std::wstring& path) const {
  if (!Valid()) return false;
  GdiFlush();  // GDI may still be drawing into the bits
  CComScope com;
  if (!com.Usable()) return false;
  CComRef<IWICImagingFactory> factory;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                              reinterpret_cast<void**>(&factory))))
    return false;
  const UINT stride = static_cast<UINT>(width_) * 4;
  // GDI leaves the fourth byte of each pixel at 0: read as "no alpha", not as transparent.
  CComRef<IWICBitmap> source;
  if (FAILED(factory->CreateBitmapFromMemory(static_cast<UINT>(width_), static_cast<UINT>(height_),
                                             GUID_WICPixelFormat32bppBGR, stride, stride * static_cast<UINT>(height_),
                                             static_cast<BYTE*>(bits_), &source)))
    return false;
  CComRef<IWICStream> stream;
  CComRef<IWICBitmapEncoder> encoder;
  CComRef<IWICBitmapFrameEncode> frame;
  return SUCCEEDED(factory->CreateStream(&stream)) &&
         SUCCEEDED(stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE)) &&
         SUCCEEDED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder)) &&
         SUCCEEDED(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache)) &&
         SUCCEEDED(encoder->CreateNewFrame(&frame, nullptr)) && SUCCEEDED(frame->Initialize(nullptr)) &&
         SUCCEEDED(frame->SetSize(static_cast<UINT>(width_), static_cast<UINT>(height_))) &&
         SUCCEEDED(frame->WriteSource(source.Get(), nullptr)) && SUCCEEDED(frame->Commit()) &&
         SUCCEEDED(encoder->Commit());
}

}  // namespace zentrel::win32
