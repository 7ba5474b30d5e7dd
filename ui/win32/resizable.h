#pragma once
// The resizable dialog: controls are recorded once with their initial rectangles and placed again
// in proportion to the client area on every WM_SIZE; fonts follow the smaller proportion through
// one process-wide font set, which the main window and its pages share.
#include <windows.h>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "ui/behaviour/resize_layout.h"
#include "ui/win32/template_dialog.h"

namespace zentrel::win32 {

class FontSet {
public:
  static FontSet& Instance();
  // The dialog font (owned by its dialog) becomes the base; fonts 1 and 2 are made from it.
  void Initialise(HFONT base);
  void Rescale(float scale);
  // The window moved to a screen of another resolution: the base font becomes `ratio` times as
  // high (a font of the set's own), and the scaled fonts follow it.
  void ChangeResolution(float ratio);
  // Deletes every font made; the base font stays its dialog's.
  void Release();
  HFONT FontFor(uint32_t flags) const;
  float Scale() const { return scale_; }

private:
  HFONT FontOfHeight(int height);

  HFONT base_ = nullptr;
  HFONT ownBase_ = nullptr;  // the base after a change of resolution
  LOGFONTW description_{};
  float scale_ = 1.0f;
  std::array<int, 3> heights_{};
  std::array<HFONT, 3> fonts_{};
  // Fonts made so far, by height: controls may still hold one after a rescale, and dragging
  // the window edge asks for the same few heights again and again.
  std::map<int, HFONT> made_;
  std::vector<HFONT> retired_;
};

class ResizableLayout {
public:
  // Records the dialog's own children (not those of its pages) and their layout entries
  // (`table` ends with 0, or is null). A dialog with a sizing border (re)initialises the fonts.
  void Record(HWND dialog, const uint32_t* table);
  // WM_SIZE: true when the controls were placed again.
  bool OnSize(UINT type, int cx, int cy);
  void OnGetMinMaxInfo(MINMAXINFO& info) const;
  // Sizes set by other means than a drag (a window manager, another program) obey the minimum too.
  void OnWindowPosChanging(WINDOWPOS& pos) const;
  // WM_DPICHANGED of the window that scales fonts: the designed size, the controls' initial
  // rectangles and the fonts grow or shrink with the new resolution; the caller then moves the
  // window to the size the system suggests.
  void OnDpiChanged(UINT dpi);
  bool ScalesFonts() const { return scalesFonts_; }
  void OnDestroy();

  LayoutScales Scales() const { return scales_; }

private:
  struct Handle {
    uint32_t flags = 0;
    LayoutRect initial;
    HFONT font = nullptr;
  };
  void Register(HWND control, uint32_t flags, bool automatic);
  void Place(HWND control, Handle& handle);
  static void SetFont(HWND control, Handle& handle, HFONT font, bool redraw);

  HWND dialog_ = nullptr;
  std::map<HWND, Handle> controls_;
  SIZE initialWindow_{};
  SIZE initialClient_{};
  SIZE current_{};
  UINT dpi_ = 96;
  LayoutScales scales_;
  bool scalesFonts_ = false;
};

// A template dialog that resizes this way.
class ResizableDialog : public TemplateDialog {
public:
  ResizableDialog(const DialogTemplate& tpl, const uint32_t* layoutTable)
      : TemplateDialog(tpl), layoutTable_(layoutTable) {}
  const ResizableLayout& Layout() const { return layout_; }

protected:
  void OnInitDialog() override;
  INT_PTR OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;
  // After the controls were placed again.
  virtual void OnLayoutChanged() {}

private:
  const uint32_t* layoutTable_;
  ResizableLayout layout_;
};

}  // namespace zentrel::win32
