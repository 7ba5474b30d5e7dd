#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <atomic>
#include <algorithm>
#include <cerrno>
#include <string>

#include "foundation/file_link.h"
#include "foundation/file_platform.h"
#include "foundation/own_file_win32.h"
#include "foundation/wide_text.h"

namespace zentrel {
namespace {

// errno for the Win32 failures a path operation meets, so callers see one set of codes.
int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
      return ENOENT;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      return EEXIST;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_CANT_ACCESS_FILE:  // a link where our own file was to be
      return ELOOP;
    default:
      return EIO;
  }
}

bool FailWith(DWORD error) {
  errno = ErrnoOf(error);
  return false;
}

}  // namespace

namespace platform {

namespace {

DWORD DispositionOf(int flags) {
  if ((flags & O_CREAT) && (flags & O_EXCL)) return CREATE_NEW;
  if (flags & O_CREAT) return (flags & O_TRUNC) ? CREATE_ALWAYS : OPEN_ALWAYS;
  return (flags & O_TRUNC) ? TRUNCATE_EXISTING : OPEN_EXISTING;
}

DWORD AccessOf(int flags) {
  switch (flags & (O_WRONLY | O_RDWR)) {
    case O_WRONLY:
      return GENERIC_WRITE;
    case O_RDWR:
      return GENERIC_READ | GENERIC_WRITE;
    default:
      return GENERIC_READ;
  }
}

// The C runtime's _wopen follows every link; this opens the name itself and refuses a link, and
// a file to be made anew replaces what stood at the name.
int OpenWithoutFollowing(const std::string& path, int flags) {
  const bool anew = (flags & O_CREAT) && (flags & O_TRUNC);
  HANDLE file = anew ? CreateFreshFile(path, AccessOf(flags))
                     : OpenOwnFile(path, AccessOf(flags), DispositionOf(flags));
  if (file == INVALID_HANDLE_VALUE) {
    errno = ErrnoOf(GetLastError());
    return -1;
  }
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), (flags & O_APPEND) | _O_BINARY);
  if (fd < 0) CloseHandle(file);
  return fd;
}

}  // namespace

int OpenPath(const std::string& path, int flags, mode_t mode) {
  if (flags & O_NOFOLLOW) return OpenWithoutFollowing(path, flags & ~O_NOFOLLOW);
  // Always binary: the files hold exact bytes (Windows-1251 text, UTF-16LE logs, CSV).
  const int permission = _S_IREAD | ((mode & 0200) ? _S_IWRITE : 0);
  return ::_wopen(WideFromUtf8(path).c_str(), flags | _O_BINARY, permission);
}

bool SyncDescriptor(int fd) { return ::_commit(fd) == 0; }

bool TruncateDescriptor(int fd, int64_t length) {
  errno_t error = ::_chsize_s(fd, length);
  if (error != 0) errno = error;
  return error == 0;
}

bool DescriptorSize(int fd, int64_t& size) {
  int64_t length = ::_filelengthi64(fd);
  if (length < 0) return false;
  size = length;
  return true;
}

bool IsDirectory(const std::string& path) {
  DWORD attributes = GetFileAttributesW(WideFromUtf8(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool MakeDirectory(const std::string& path, mode_t) {
  // The folder inherits the access rules of its parent (the user's profile), which keeps it the
  // user's own as the mode does on Linux.
  const std::wstring wide = WideFromUtf8(path);
  if (CreateDirectoryW(wide.c_str(), nullptr)) return true;
  const DWORD error = GetLastError();
  if (error == ERROR_PATH_NOT_FOUND || error == ERROR_DIRECTORY) {
    // Windows says "no path" where a file stands in the way; name it as Linux does.
    const size_t cut = wide.find_last_of(L"\\/");
    if (cut != std::wstring::npos && cut > 0) {
      DWORD parent = GetFileAttributesW(wide.substr(0, cut).c_str());
      if (parent != INVALID_FILE_ATTRIBUTES && !(parent & FILE_ATTRIBUTE_DIRECTORY)) {
        errno = ENOTDIR;
        return false;
      }
    }
  }
  return FailWith(error);
}

bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace platform

std::string MakeTemporaryFolder(const std::string& prefix) {
  wchar_t base[MAX_PATH + 1];
  DWORD n = GetTempPathW(MAX_PATH + 1, base);
  if (n == 0 || n > MAX_PATH) return {};
  const std::wstring start = std::wstring(base, n) + WideFromUtf8(prefix);
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::wstring path = start + std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(GetTickCount64() % 1000000) + L"-" + std::to_wstring(attempt);
    if (CreateDirectoryW(path.c_str(), nullptr)) return Utf8FromWide(path);
    if (GetLastError() != ERROR_ALREADY_EXISTS) return {};
  }
  return {};
}

bool PathExists(const std::string& path) {
  return !path.empty() && GetFileAttributesW(WideFromUtf8(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsLink(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(WideFromUtf8(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, mode_t mode) {
  if (path.empty()) return false;
  static std::atomic<unsigned> counter{0};
  const std::wstring target = WideFromUtf8(path);
  const std::wstring temp = target + L".tmp." + std::to_wstring(GetCurrentProcessId()) + L"." +
                            std::to_wstring(counter++);
  // Exclusive, and never through a link planted at the temporary name.
  HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  size_t done = 0;
  while (ok && done < bytes.size()) {
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
    DWORD written = 0;
    ok = WriteFile(file, bytes.data() + done, chunk, &written, nullptr) && written > 0;
    done += written;
  }
  // The data must be on disk before the move makes it the file, or a crash could leave an empty
  // file where the old one was.
  ok = ok && FlushFileBuffers(file);
  ok = CloseHandle(file) && ok;
  if (ok && !(mode & 0200)) SetFileAttributesW(temp.c_str(), FILE_ATTRIBUTE_READONLY);
  // One rename on the same volume: a reader sees the old file or the new one, whole.
  ok = ok && MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!ok) {
    DeleteFileW(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace zentrel
