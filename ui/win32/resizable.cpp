#include "ui/win32/resizable.h"

namespace zentrel::win32 {

// ---- fonts ----------------------------------------------------------------------------------

FontSet& FontSet::Instance() {
  static FontSet set;
  return set;
}

HFONT FontSet::FontOfHeight(int height) {
  if (height == description_.lfHeight) return base_;
  auto it = made_.find(height);
  if (it != made_.end()) return it->second;
  LOGFONTW lf = description_;
  lf.lfHeight = height;
  HFONT font = CreateFontIndirectW(&lf);
  if (!font) return base_;
  made_[height] = font;
  return font;
}

void FontSet::Initialise(HFONT base) {
  Release();
  base_ = base;
  if (!base_ || GetObjectW(base_, sizeof(description_), &description_) != sizeof(description_)) {
    base_ = nullptr;
    return;
  }
  scale_ = 1.0f;
  heights_ = ScaledFontHeights(description_.lfHeight, 1.0f);
  for (int i = 0; i < 3; ++i) fonts_[i] = FontOfHeight(heights_[i]);
}

void FontSet::Rescale(float scale) {
  if (!(scale > 0) || !base_) return;
  scale_ = scale;
  heights_ = ScaledFontHeights(description_.lfHeight, scale);
  for (int i = 0; i < 3; ++i) fonts_[i] = FontOfHeight(heights_[i]);
}

void FontSet::ChangeResolution(float ratio) {
  if (!base_ || !(ratio > 0)) return;
  LOGFONTW lf = description_;
  lf.lfHeight = static_cast<LONG>(static_cast<float>(lf.lfHeight) * ratio);
  HFONT font = CreateFontIndirectW(&lf);
  if (!font) return;
  // Controls hold the old fonts until they are placed again: those go when the set is released.
  for (auto& [height, made] : made_) retired_.push_back(made);
  made_.clear();
  if (ownBase_) retired_.push_back(ownBase_);
  base_ = ownBase_ = font;
  description_ = lf;
  heights_ = {};
  Rescale(scale_);
}

void FontSet::Release() {
  for (auto& [height, font] : made_) DeleteObject(font);
  made_.clear();
  for (HFONT font : retired_) DeleteObject(font);
  retired_.clear();
  fonts_ = {};
  if (ownBase_) DeleteObject(ownBase_);
  ownBase_ = nullptr;
  base_ = nullptr;
}

HFONT FontSet::FontFor(uint32_t flags) const {
  const int index = LayoutFontIndex(flags);
  return index < kBaseFontIndex ? fonts_[index] : base_;
}

// ---- layout ---------------------------------------------------------------------------------

void ResizableLayout::Record(HWND dialog, const uint32_t* table) {
  dialog_ = dialog;
  RECT window{}, client{};
  GetWindowRect(dialog, &window);
  GetClientRect(dialog, &client);
  initialWindow_ = {window.right - window.left, window.bottom - window.top};
  initialClient_ = {client.right, client.bottom};
  current_ = initialClient_;
  scalesFonts_ = (GetWindowLongW(dialog, GWL_STYLE) & WS_THICKFRAME) != 0;
  dpi_ = GetDpiForWindow(dialog);
  if (dpi_ == 0) dpi_ = 96;
  if (scalesFonts_) FontSet::Instance().Initialise(reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0)));
  for (const uint32_t* e = table; e && *e; ++e)
    if (HWND control = GetDlgItem(dialog, static_cast<int>(*e & 0xFFFF)))
      Register(control, *e & kLayoutFlagsMask, false);
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    Register(child, 0, true);
}

void ResizableLayout::Register(HWND control, uint32_t flags, bool automatic) {
  auto it = controls_.find(control);
  if (it != controls_.end() && (automatic || it->second.flags == flags)) return;
  RECT r{};
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, dialog_, reinterpret_cast<POINT*>(&r), 2);
  Handle& h = controls_[control];
  h.flags = flags;
  h.initial = {r.left, r.top, r.right, r.bottom};
  SetFont(control, h, FontSet::Instance().FontFor(flags), true);
}

void ResizableLayout::SetFont(HWND control, Handle& handle, HFONT font, bool redraw) {
  if (!font || handle.font == font) return;
  handle.font = font;
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw);
}

bool ResizableLayout::OnSize(UINT type, int cx, int cy) {
  if (!dialog_ || type == SIZE_MINIMIZED || (cx == current_.cx && cy == current_.cy)) return false;
  const std::optional<LayoutScales> scales = ScalesForClient(cx, cy, initialClient_.cx, initialClient_.cy);
  if (!scales) return false;
  current_ = {cx, cy};
  scales_ = *scales;
  FontSet& fonts = FontSet::Instance();
  if (scalesFonts_ && scales_.FontScale() != fonts.Scale()) fonts.Rescale(scales_.FontScale());
  // One repaint after all moves, not one per control. Turning redrawing back on shows a window,
  // so a hidden page is left as it is.
  const bool visible = IsWindowVisible(dialog_);
  if (visible) SendMessageW(dialog_, WM_SETREDRAW, FALSE, 0);
  for (auto& [control, handle] : controls_) Place(control, handle);
  if (visible) {
    SendMessageW(dialog_, WM_SETREDRAW, TRUE, 0);
    RedrawWindow(dialog_, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
  }
  return true;
}

void ResizableLayout::Place(HWND control, Handle& handle) {
  if (!IsWindow(control)) return;
  const LayoutRect r = PlaceScaled(handle.initial, handle.flags, scales_);
  SetFont(control, handle, FontSet::Instance().FontFor(handle.flags), false);
  SetWindowPos(control, nullptr, r.left, r.top, r.Width(), r.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

void ResizableLayout::OnGetMinMaxInfo(MINMAXINFO& info) const {
  if (!scalesFonts_ || initialWindow_.cx == 0) return;
  const LayoutSize minimum = MinimumTrackSize(initialWindow_.cx, initialWindow_.cy);
  info.ptMinTrackSize = {minimum.width, minimum.height};
}

void ResizableLayout::OnWindowPosChanging(WINDOWPOS& pos) const {
  if (!scalesFonts_ || initialWindow_.cx == 0 || (pos.flags & SWP_NOSIZE) || IsIconic(dialog_)) return;
  const LayoutSize minimum = MinimumTrackSize(initialWindow_.cx, initialWindow_.cy);
  if (pos.cx < minimum.width) pos.cx = minimum.width;
  if (pos.cy < minimum.height) pos.cy = minimum.height;
}

void ResizableLayout::OnDpiChanged(UINT dpi) {
  if (!scalesFonts_ || dpi == 0 || dpi == dpi_) return;
  const float ratio = static_cast<float>(dpi) / static_cast<float>(dpi_);
  dpi_ = dpi;
  auto scaled = [ratio](LONG v) { return static_cast<LONG>(static_cast<double>(static_cast<float>(v) * ratio) + 0.5); };
  initialWindow_ = {scaled(initialWindow_.cx), scaled(initialWindow_.cy)};
  initialClient_ = {scaled(initialClient_.cx), scaled(initialClient_.cy)};
  for (auto& [control, handle] : controls_) {
    LayoutRect& r = handle.initial;
    r = {scaled(r.left), scaled(r.top), scaled(r.right), scaled(r.bottom)};
  }
  FontSet::Instance().ChangeResolution(ratio);
  current_ = {0, 0};  // the next WM_SIZE places everything again
}

void ResizableLayout::OnDestroy() {
  if (scalesFonts_) FontSet::Instance().Release();
  controls_.clear();
  dialog_ = nullptr;
}

// ---- dialog ---------------------------------------------------------------------------------

void ResizableDialog::OnInitDialog() {
  // The layout follows a change of screen resolution itself (WM_DPICHANGED below); the system's
  // own scaling of dialogs would move the controls away from their recorded rectangles. Looked up
  // by name: older systems do not have it.
  using DpiBehaviour = BOOL(WINAPI*)(HWND, DIALOG_DPI_CHANGE_BEHAVIORS, DIALOG_DPI_CHANGE_BEHAVIORS);
  if (auto set = reinterpret_cast<DpiBehaviour>(
          reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetDialogDpiChangeBehavior"))))
    set(Hwnd(), DDC_DISABLE_ALL, DDC_DISABLE_ALL);
  layout_.Record(Hwnd(), layoutTable_);
}

INT_PTR ResizableDialog::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
  switch (msg) {
    case WM_SIZE:
      if (layout_.OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam))) OnLayoutChanged();
      break;
    case WM_GETMINMAXINFO:
      layout_.OnGetMinMaxInfo(*reinterpret_cast<MINMAXINFO*>(lParam));
      handled = true;
      return 0;
    case WM_DPICHANGED: {
      if (!layout_.ScalesFonts()) break;
      layout_.OnDpiChanged(LOWORD(wParam));
      const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
      SetWindowPos(Hwnd(), nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      handled = true;
      return 0;
    }
    case WM_WINDOWPOSCHANGING:
      layout_.OnWindowPosChanging(*reinterpret_cast<WINDOWPOS*>(lParam));
      break;
    case WM_DESTROY:
      layout_.OnDestroy();
      break;
    default:
      break;
  }
  return 0;
}

}  // namespace zentrel::win32
