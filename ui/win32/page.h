#pragma once
// A tab page of the main window: a borderless child dialog that scales its own controls when
// the tab control moves it, and refreshes itself for the notice bits it is handed.
#include <cstdint>

#include "ui/win32/resizable.h"

namespace zentrel::win32 {

class Page : public ResizableDialog {
public:
  explicit Page(const DialogTemplate& tpl) : ResizableDialog(tpl, nullptr) {}
  // Every page, shown or not, gets every notice's bits.
  virtual void UpdatePage(uint32_t bits) = 0;

protected:
  void OnInitDialog() override;
};

}  // namespace zentrel::win32
