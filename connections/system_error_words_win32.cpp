#include <windows.h>

#include "connections/system_error_words.h"
#include "foundation/wide_text.h"

namespace zentrel {

std::string SystemErrorWords(unsigned long error) {
  wchar_t* words = nullptr;
  // Language 0: the thread's, then the user's UI language, as the system's own dialogs speak.
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&words), 0, nullptr);
  std::wstring wide = n && words ? std::wstring(words, n) : std::wstring();
  if (words) LocalFree(words);
  while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L'.' || wide.back() == L' '))
    wide.pop_back();
  return Utf8FromWide(wide);
}

}  // namespace zentrel
