#include "ui/win32/page.h"

#include <uxtheme.h>

namespace zentrel::win32 {

void Page::OnInitDialog() {
  ResizableDialog::OnInitDialog();
  // With visual styles the tab control's body is not the dialog colour; the page takes it on.
  EnableThemeDialogTexture(Hwnd(), ETDT_ENABLETAB);
}

}  // namespace zentrel::win32
