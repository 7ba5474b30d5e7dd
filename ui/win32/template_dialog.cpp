/*
 * Builds a dialog template in memory from the stored description each time a dialog is made, then
 * creates the dialog modeless or modal with this object passed as the init parameter. Proc keeps
 * the object pointer in DWLP_USER from WM_INITDIALOG, turns status-line and wrapping-label
 * controls into lines labels, then calls OnInitDialog. Later messages go to OnCommand or
 * OnMessage. The pointer is cleared at WM_NCDESTROY and in the destructor, so no message reaches
 * an object that is gone.
 */
#include "ui/win32/template_dialog.h"

#include "ui/win32/lines_label.h"
#include "ui/win32/window_text.h"

namespace zentrel::win32 {

HINSTANCE ProgramInstance() { return GetModuleHandleW(nullptr); }

std::string ItemTextUtf8(HWND dialog, int id) { return WindowTextUtf8(GetDlgItem(dialog, id)); }

TemplateDialog::~TemplateDialog() {
  if (hwnd_ && IsWindow(hwnd_)) {
    // Clearing the pointer before DestroyWindow keeps Proc from calling virtual handlers while the
    // object is being destroyed.
    SetWindowLongPtrW(hwnd_, DWLP_USER, 0);
    DestroyWindow(hwnd_);
  }
}

std::vector<WORD> TemplateDialog::BuildTemplate() const {
  return BuildDialogTemplate(tpl_, [this](int id) { return CustomControlOf(id); });
}

HWND TemplateDialog::Create(HWND parent) {
  const std::vector<WORD> words = BuildTemplate();
  return CreateDialogIndirectParamW(ProgramInstance(), reinterpret_cast<LPCDLGTEMPLATEW>(words.data()), parent, Proc,
                                    reinterpret_cast<LPARAM>(this));
}

INT_PTR TemplateDialog::RunModal(HWND owner) {
  const std::vector<WORD> words = BuildTemplate();
  const INT_PTR result = DialogBoxIndirectParamW(
      ProgramInstance(), reinterpret_cast<LPCDLGTEMPLATEW>(words.data()), owner, Proc, reinterpret_cast<LPARAM>(this));
  // DialogBoxIndirectParamW returns only after the window is destroyed, so the handle is dropped.
  hwnd_ = nullptr;
  return result;
}

CustomControl TemplateDialog::CustomControlOf(int) const { return {}; }

bool TemplateDialog::OnCommand(int, int, HWND) { return false; }

INT_PTR TemplateDialog::OnMessage(UINT, WPARAM, LPARAM, bool&) { return 0; }

INT_PTR CALLBACK TemplateDialog::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    auto* self = reinterpret_cast<TemplateDialog*>(lParam);
    SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
    self->hwnd_ = hwnd;
    for (const CtlTemplate& c : self->tpl_.controls) {
      if (c.id != kStaticId && (c.kind == CtlKind::StatusLine || c.kind == CtlKind::WrappingLabel))
        MakeLinesLabel(GetDlgItem(hwnd, c.id));
    }
    self->OnInitDialog();
    return TRUE;
  }
  // Messages sent before WM_INITDIALOG find zero here and get the default handling through FALSE.
  auto* self = reinterpret_cast<TemplateDialog*>(GetWindowLongPtrW(hwnd, DWLP_USER));
  if (!self) return FALSE;
  if (msg == WM_COMMAND) {
    return self->OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam)) ? TRUE : FALSE;
  }
  bool handled = false;
  const INT_PTR result = self->OnMessage(msg, wParam, lParam, handled);
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, DWLP_USER, 0);
    self->hwnd_ = nullptr;
  }
  if (!handled) return FALSE;
  // Messages that return a value other than TRUE/FALSE go through DWLP_MSGRESULT, except the
  // colour messages, which return the brush itself.
  if (msg == WM_CTLCOLORSTATIC || msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORDLG || msg == WM_CTLCOLORBTN)
    return result;
  // Returning TRUE tells the dialog manager that the result was placed in DWLP_MSGRESULT.
  SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, result);
  return TRUE;
}

}  // namespace zentrel::win32
