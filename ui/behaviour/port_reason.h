#pragma once
// Texts of this platform's file system and ports as the user reads them; one implementation per
// platform (port_reason_posix.cpp, port_reason_win32.cpp).
#include <cstdint>
#include <string>

namespace zentrel {

// Why the tracker's port `path` would not open (error as LastConnectError gives it), in the
// words of this platform.
std::string PortReasonText(const std::string& path, uint32_t error);
// A path of the file system as the user reads it (UTF-8, this platform's separators).
std::string ShownPath(const std::string& path);

}  // namespace zentrel
