#pragma once
// Windows only: files written into a folder that others may write to as well (a shared fleet
// output folder). A link planted there — a symbolic link, a junction, or a second name of another
// file (a hard link) — must never make us write into the file it leads to.
#include <windows.h>

#include <string>

namespace zentrel {

// Opens the name itself, never what a reparse point at it leads to, and refuses a reparse point
// or a file with more than one name: INVALID_HANDLE_VALUE with ERROR_CANT_ACCESS_FILE. The
// disposition is CreateFileW's; CREATE_ALWAYS and TRUNCATE_EXISTING empty the file only after the
// check, so a refused file is left as it was.
HANDLE OpenOwnFile(const std::string& path, DWORD access, DWORD disposition, SECURITY_ATTRIBUTES* security = nullptr,
                   DWORD attributes = FILE_ATTRIBUTE_NORMAL);

// A new, empty file of our own at `path`: made exclusively under a name of its own, then moved
// over whatever stood at `path` (a link is replaced, never followed). A folder there fails it.
HANDLE CreateFreshFile(const std::string& path, DWORD access, SECURITY_ATTRIBUTES* security = nullptr);

}  // namespace zentrel
