#include "foundation/default_program.h"

#include <windows.h>
#include <shellapi.h>

#include "foundation/wide_text.h"

namespace zentrel {

bool OpenWithDefaultProgram(const std::string& path) {
  const std::wstring file = WideFromUtf8(path);
  // Values above 32 mean the program was started.
  const auto result = reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  return result > 32;
}

}  // namespace zentrel
