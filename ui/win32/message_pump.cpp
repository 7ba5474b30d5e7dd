/*
 * Passes each queued message first to the main window's key handling, then to the dialog keyboard
 * of its top-level window, and otherwise translates and dispatches it.
 */
#include "ui/win32/message_pump.h"

#include "ui/win32/main_dialog.h"

namespace zentrel::win32 {

void DeliverMessage(MainDialog* main, const MSG& msg) {
  if (main && main->PreTranslate(msg)) return;
  HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
  if (root && IsDialogMessageW(root, const_cast<MSG*>(&msg))) return;
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}

void RunMessageLoop(MainDialog* main, HWND window) {
  MSG msg;
  while ((!window || IsWindow(window)) && GetMessageW(&msg, nullptr, 0, 0) > 0) DeliverMessage(main, msg);
}

}  // namespace zentrel::win32
