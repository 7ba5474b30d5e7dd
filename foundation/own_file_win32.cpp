#include "foundation/own_file_win32.h"

#include <atomic>
#include <string>

#include "foundation/wide_text.h"

namespace zentrel {
namespace {

bool IsPlainFileOfOneName(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info)) return false;
  return !(info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) &&
         info.nNumberOfLinks <= 1;
}

// The disposition that opens without emptying: emptying waits for the check.
DWORD OpeningDisposition(DWORD disposition) {
  if (disposition == CREATE_ALWAYS) return OPEN_ALWAYS;
  if (disposition == TRUNCATE_EXISTING) return OPEN_EXISTING;
  return disposition;
}

}  // namespace

HANDLE OpenOwnFile(const std::string& path, DWORD access, DWORD disposition, SECURITY_ATTRIBUTES* security,
                   DWORD attributes) {
  const bool empty = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
  HANDLE file = CreateFileW(WideFromUtf8(path).c_str(), access | (empty ? GENERIC_WRITE : 0),
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, security,
                            OpeningDisposition(disposition), attributes | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return file;
  DWORD error = ERROR_SUCCESS;
  if (!IsPlainFileOfOneName(file)) error = ERROR_CANT_ACCESS_FILE;
  else if (empty && !SetEndOfFile(file)) error = GetLastError();
  if (error != ERROR_SUCCESS) {
    CloseHandle(file);
    file = INVALID_HANDLE_VALUE;
  }
  SetLastError(error);
  return file;
}

HANDLE CreateFreshFile(const std::string& path, DWORD access, SECURITY_ATTRIBUTES* security) {
  // Not by deleting what is there first: deleting a name opens it, and Wine opens a Unix symbolic
  // link as the file it leads to. A name of our own, made exclusively, is moved over it instead;
  // the move replaces whatever stood at the name, a link itself included.
  static std::atomic<unsigned> counter{0};
  const std::string temporary =
      path + ".new." + std::to_string(GetCurrentProcessId()) + "." + std::to_string(counter++);
  HANDLE file = OpenOwnFile(temporary, access, CREATE_NEW, security);
  if (file == INVALID_HANDLE_VALUE) return file;
  const std::wstring wideTemporary = WideFromUtf8(temporary);
  if (!MoveFileExW(wideTemporary.c_str(), WideFromUtf8(path).c_str(), MOVEFILE_REPLACE_EXISTING)) {
    const DWORD error = GetLastError();
    CloseHandle(file);
    DeleteFileW(wideTemporary.c_str());
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  }
  return file;
}

}  // namespace zentrel
