/*
 * Saves a window's client area as a PNG by reading the pixels back from the screen.
 * SaveClientAreaPng first moves the window fully onto the screen, raises it, parks the cursor,
 * forces a repaint and waits. GrabScreen then copies the client rectangle through a GDI memory
 * bitmap into top-down BGRX bytes, and WritePng passes those bytes unchanged to a WIC PNG encoder.
 * COM is initialized only around the encoding. The encoder must accept 32bppBGR as it is, because
 * nothing here converts the pixels.
 */
#include "tests/windows/gui_driver/screen_capture.h"

#include <wincodec.h>

#include <algorithm>
#include <vector>

#include "foundation/wide_text.h"
#include "tests/windows/gui_driver/control_input.h"
#include "tests/windows/gui_driver/waiting.h"
#include "tests/windows/gui_driver/window_query.h"

namespace gui_driver {

namespace {

// Owns one COM interface pointer and releases it on destruction; it is used only as a local that a
// creation call fills through operator&.
template <typename T>
struct ComPtr {
  T* p = nullptr;
  ~ComPtr() {
    if (p) p->Release();
  }
  // Returning the address of the slot lets creation calls such as CreateStream(&stream) write the
  // new interface straight into p.
  T** operator&() { return &p; }
  T* operator->() const { return p; }
};

// Top-down 32-bit BGRX pixels of a screen rectangle.
std::vector<BYTE> GrabScreen(const RECT& r) {
  const int width = r.right - r.left, height = r.bottom - r.top;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // A negative height makes GetDIBits deliver rows top-down, so row 0 of the vector is the top of
  // the rectangle, which is the row order WIC expects.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  // Four bytes per pixel with no padding, since 32-bit rows are always DWORD-aligned; for example,
  // 800x600 needs 1,920,000 bytes.
  std::vector<BYTE> pixels(static_cast<size_t>(width) * height * 4);
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
  // The bitmap is selected back out before GetDIBits, because GetDIBits needs a bitmap that is not
  // selected into a DC.
  SelectObject(memory, old);
  GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return pixels;
}

// Each step runs only while all earlier ones succeeded, so the first failing HRESULT is the one
// returned; ComPtr releases whatever was created, on every path.
HRESULT WritePng(const std::wstring& path, UINT width, UINT height, std::vector<BYTE>& pixels) {
  ComPtr<IWICImagingFactory> factory;
  HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory));
  ComPtr<IWICStream> stream;
  if (SUCCEEDED(hr)) hr = factory->CreateStream(&stream);
  if (SUCCEEDED(hr)) hr = stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE);
  ComPtr<IWICBitmapEncoder> encoder;
  if (SUCCEEDED(hr)) hr = factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder);
  if (SUCCEEDED(hr)) hr = encoder->Initialize(stream.p, WICBitmapEncoderNoCache);
  ComPtr<IWICBitmapFrameEncode> frame;
  if (SUCCEEDED(hr)) hr = encoder->CreateNewFrame(&frame, nullptr);
  if (SUCCEEDED(hr)) hr = frame->Initialize(nullptr);
  if (SUCCEEDED(hr)) hr = frame->SetSize(width, height);
  // SetPixelFormat may replace the requested format with the nearest one the PNG encoder supports;
  // the check below rejects any substitute, because the bytes are written without conversion.
  WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGR;
  if (SUCCEEDED(hr)) hr = frame->SetPixelFormat(&format);
  if (SUCCEEDED(hr) && format != GUID_WICPixelFormat32bppBGR) hr = E_FAIL;  // no conversion here
  if (SUCCEEDED(hr))
    hr = frame->WritePixels(height, width * 4, static_cast<UINT>(pixels.size()), pixels.data());
  if (SUCCEEDED(hr)) hr = frame->Commit();
  if (SUCCEEDED(hr)) hr = encoder->Commit();
  return hr;
}

// Only what is on the screen can be read back: a window reaching past an edge is moved in, as a
// person would drag it.
void MoveOntoScreen(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  const LONG width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  // Clamps left into [0, screen width - window width]; for example, a 1000-wide window at left
  // 1500 on a 1920 screen moves to 920, and a window wider than the screen goes to 0.
  const LONG left = std::max<LONG>(0, std::min<LONG>(r.left, width - (r.right - r.left)));
  const LONG top = std::max<LONG>(0, std::min<LONG>(r.top, height - (r.bottom - r.top)));
  if (left == r.left && top == r.top) return;
  SetWindowPos(window, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Gives the program time to repaint at the new place before the capture.
  Pause(300);
}

}  // namespace

bool SaveClientAreaPng(HWND window, const std::string& path, std::string& error) {
  MoveOntoScreen(window);
  BringToFront(window);
  // The pointer away in a corner, so no hover read-out or highlight depends on where it was left.
  SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  Pause(400);  // the program paints in its own time
  // Screen coordinates, so the rectangle is used directly as the BitBlt source in GrabScreen.
  const RECT r = ClientRectOnScreen(window);
  const UINT width = static_cast<UINT>(r.right - r.left), height = static_cast<UINT>(r.bottom - r.top);
  if (width == 0 || height == 0) {
    error = "the window has no client area";
    return false;
  }
  std::vector<BYTE> pixels = GrabScreen(r);
  // Paired with the CoUninitialize below so COM is live only while WIC encodes.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const HRESULT hr = WritePng(zentrel::WideFromUtf8(path), width, height, pixels);
  CoUninitialize();
  if (FAILED(hr)) {
    error = "the PNG encoder failed with 0x" + std::to_string(static_cast<unsigned long>(hr));
    return false;
  }
  return true;
}

}  // namespace gui_driver
