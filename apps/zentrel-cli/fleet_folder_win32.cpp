#include <windows.h>

#include "apps/zentrel-cli/fleet_folder.h"
#include "foundation/wide_text.h"

namespace zentrel::cli {

FolderLock::~FolderLock() {
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

FolderLock::Result FolderLock::Lock(const std::string& folder, std::string& error) {
  const std::string path = folder + "\\.fleet.lock";
  // A reparse point planted at the name is opened as itself, never followed.
  HANDLE h = CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    error = "cannot open " + path + " (error " + std::to_string(GetLastError()) + ")";
    return Result::Failed;
  }
  OVERLAPPED whole{};
  if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole)) {
    const DWORD e = GetLastError();
    CloseHandle(h);
    const bool held = e == ERROR_LOCK_VIOLATION || e == ERROR_IO_PENDING;
    error = held ? "another fleet run is using this folder" : "cannot lock " + path + " (error " + std::to_string(e) + ")";
    return held ? Result::HeldElsewhere : Result::Failed;
  }
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = reinterpret_cast<intptr_t>(h);
  return Result::Locked;
}

// Windows keeps access in the folder's ACL, which the files inherit; the mode bits do not apply.
unsigned OutputFileMode(const std::string&) { return 0600; }

void NarrowNewFileModes(unsigned) {}

}  // namespace zentrel::cli
