#include <windows.h>
#include <shellapi.h>

#include "foundation/wide_text.h"

namespace zentrel {

std::wstring WideFromUtf8(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), n);
  return wide;
}

std::string Utf8FromWide(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), n, nullptr, nullptr);
  return utf8;
}

std::string EnvironmentUtf8(const char* name) {
  const std::wstring wideName = WideFromUtf8(name);
  DWORD n = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
  if (n == 0) return {};
  std::wstring value(n, L'\0');
  n = GetEnvironmentVariableW(wideName.c_str(), value.data(), n);
  value.resize(n);
  return Utf8FromWide(value);
}

bool HasEnvironment(const char* name) {
  return GetEnvironmentVariableW(WideFromUtf8(name).c_str(), nullptr, 0) != 0 ||
         GetLastError() != ERROR_ENVVAR_NOT_FOUND;
}

void SetEnvironmentUtf8(const char* name, const char* value) {
  // Both copies: the process block that Win32 reads and the C runtime's that getenv reads.
  const std::wstring wideName = WideFromUtf8(name);
  const std::wstring wideValue = value ? WideFromUtf8(value) : std::wstring();
  SetEnvironmentVariableW(wideName.c_str(), value ? wideValue.c_str() : nullptr);
  _wputenv_s(wideName.c_str(), wideValue.c_str());
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  // The narrow argv holds the ANSI code page's idea of the text; the wide command line is exact.
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  if (!wide || count != argc) {
    if (wide) LocalFree(wide);
    for (int i = 0; i < argc; ++i) args.emplace_back(argv[i]);
    return args;
  }
  for (int i = 0; i < count; ++i) args.push_back(Utf8FromWide(wide[i]));
  LocalFree(wide);
  return args;
}

void UseUtf8Console() {
  SetConsoleOutputCP(CP_UTF8);
  SetConsoleCP(CP_UTF8);
}

}  // namespace zentrel
