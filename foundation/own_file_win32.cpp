#include "foundation/own_file_win32.h"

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
                            FILE_SHARE_READ | FILE_SHARE_WRITE, security, OpeningDisposition(disposition),
                            attributes | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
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
  DeleteFileW(WideFromUtf8(path).c_str());
  return OpenOwnFile(path, access, CREATE_NEW, security);
}

}  // namespace zentrel
