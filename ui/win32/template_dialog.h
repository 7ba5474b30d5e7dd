#pragma once
// TemplateDialog: a Win32 dialog built from a dialog template. Derived classes answer the
// dialog's messages; controls are found again by their template ids.
#include <windows.h>

#include <string>
#include <vector>

#include "ui/behaviour/dialog_templates.h"
#include "ui/win32/dialog_builder.h"

namespace zentrel::win32 {

class TemplateDialog {
public:
  explicit TemplateDialog(const DialogTemplate& tpl) : tpl_(tpl) {}
  virtual ~TemplateDialog();
  TemplateDialog(const TemplateDialog&) = delete;
  TemplateDialog& operator=(const TemplateDialog&) = delete;

  // A modeless dialog (the main window, a page as a child of `parent`); null on failure.
  HWND Create(HWND parent);
  // A modal dialog; its EndDialog result, or -1 when it could not be made.
  INT_PTR RunModal(HWND owner);

  HWND Hwnd() const { return hwnd_; }
  HWND Item(int id) const { return hwnd_ ? GetDlgItem(hwnd_, id) : nullptr; }

protected:
  virtual CustomControl CustomControlOf(int id) const;
  virtual void OnInitDialog() {}
  // A WM_COMMAND; true when handled.
  virtual bool OnCommand(int id, int code, HWND control);
  // Any other message; `handled` set when the dialog answers it with the result.
  virtual INT_PTR OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);

private:
  static INT_PTR CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  std::vector<WORD> BuildTemplate() const;

  const DialogTemplate& tpl_;
  HWND hwnd_ = nullptr;
};

HINSTANCE ProgramInstance();
// Text of an edit or button as a number is read, UTF-8.
std::string ItemTextUtf8(HWND dialog, int id);

}  // namespace zentrel::win32
