#include <windows.h>

#include "foundation/file_lock.h"
#include "foundation/wide_text.h"

namespace zentrel {
namespace {

// The lock covers a byte far past the text, so others can still read who holds it.
constexpr DWORD kLockedByteHigh = 1;

std::string HolderOf(HANDLE h) {
  char text[32] = {};
  DWORD got = 0;
  OVERLAPPED at{};
  if (!ReadFile(h, text, sizeof text - 1, &got, &at)) got = 0;
  std::string holder(text, got);
  while (!holder.empty() && (holder.back() == '\n' || holder.back() == '\r')) holder.pop_back();
  return holder.find_first_not_of("0123456789") == std::string::npos ? holder : std::string();
}

}  // namespace

FileLock::~FileLock() {
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

void FileLock::Unlock() {
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = -1;
}

FileLock::Result FileLock::Lock(const std::string& lockPath, std::string& detail) {
  // A reparse point planted at the name is opened as itself, never followed.
  HANDLE h = CreateFileW(WideFromUtf8(lockPath).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    detail = "cannot open " + lockPath + " (error " + std::to_string(GetLastError()) + ")";
    return Result::Failed;
  }
  OVERLAPPED beyond{};
  beyond.OffsetHigh = kLockedByteHigh;
  if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &beyond)) {
    const DWORD e = GetLastError();
    const bool held = e == ERROR_LOCK_VIOLATION || e == ERROR_IO_PENDING;
    detail = held ? HolderOf(h) : "cannot lock " + lockPath + " (error " + std::to_string(e) + ")";
    CloseHandle(h);
    return held ? Result::HeldElsewhere : Result::Failed;
  }
  const std::string pid = std::to_string(GetCurrentProcessId()) + "\n";
  DWORD wrote = 0;
  OVERLAPPED at{};
  SetFilePointer(h, 0, nullptr, FILE_BEGIN);
  SetEndOfFile(h);
  WriteFile(h, pid.data(), static_cast<DWORD>(pid.size()), &wrote, &at);
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = reinterpret_cast<intptr_t>(h);
  return Result::Locked;
}

}  // namespace zentrel
