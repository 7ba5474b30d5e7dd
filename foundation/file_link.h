#pragma once
// Whether a name is a link, for code that must not be led elsewhere by one planted in a folder
// others may write to. One implementation per platform (file_posix.cpp, file_win32.cpp).
#include <string>

namespace zentrel {

// True when the name itself is a link to elsewhere: a symbolic link, and on Windows any reparse
// point (a junction too). The link is not followed.
bool IsLink(const std::string& path);

}  // namespace zentrel
