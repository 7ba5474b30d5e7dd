#pragma once
// Texts at the system's edge. Paths, environment variables, arguments and console output travel
// as UTF-8 inside the program; on Windows they become wide-character texts only at the Win32
// call (WideFromUtf8 and Utf8FromWide exist only there).
#include <string>
#include <string_view>
#include <vector>

namespace zentrel {

std::wstring WideFromUtf8(std::string_view utf8);
std::string Utf8FromWide(std::wstring_view wide);
// An environment variable as UTF-8; "" when unset.
std::string EnvironmentUtf8(const char* name);
bool HasEnvironment(const char* name);
// Sets the variable, or removes it when value is null.
void SetEnvironmentUtf8(const char* name, const char* value);
// The program's arguments as UTF-8, whatever code page the console runs in; argv as given where
// the system passes UTF-8 already.
std::vector<std::string> ProgramArguments(int argc, char** argv);
// The console shows UTF-8 output as the text it is (cmd.exe and PowerShell on Windows, where the
// console's own code page would garble Cyrillic); nothing to do where terminals speak UTF-8.
void UseUtf8Console();

}  // namespace zentrel
