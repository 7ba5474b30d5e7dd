#include "foundation/file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include "foundation/error_codes.h"
#include "foundation/file_platform.h"

namespace zentrel {

TFileObject::TFileObject(std::string_view path, int flags, mode_t mode) : TObject(path) {
  if (IsValid()) SetMode(flags, mode);
}

TFileObject::~TFileObject() { Close(); }

bool TFileObject::SetName(std::string_view path) {
  if (IsOpen()) {
    SetError(kErrAlreadyOpen);
    return false;
  }
  return SetObjectName(path);
}

bool TFileObject::SetMode(int flags, mode_t mode) {
  if (IsOpen()) {
    SetError(kErrAlreadyOpen);
    return false;
  }
  flags_ = flags & ~O_NONBLOCK;
  mode_ = mode;
  return true;
}

bool TFileObject::Fail() {
  SetError(static_cast<uint32_t>(errno));
  return false;
}

bool TFileObject::Open() {
  if (!IsValid()) return false;
  if (IsOpen()) return true;
  int fd;
  do {
    fd = platform::OpenPath(Name(), flags_ | O_CLOEXEC, mode_);
  } while (fd < 0 && errno == EINTR);
  SetError(fd < 0 ? static_cast<uint32_t>(errno) : 0);
  fd_ = fd;
  return IsOpen();
}

int OpenFileDescriptor(const std::string& path, int flags, mode_t mode) {
  return platform::OpenPath(path, flags | O_CLOEXEC, mode);
}

namespace {

// Opened without waiting: a FIFO without a writer or a modem line would block the open itself.
int OpenRegularFile(const std::string& path) {
  const int fd = OpenFileDescriptor(path, O_RDONLY | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat st {};
  int error = 0;
  if (::fstat(fd, &st) != 0) error = errno;
  else if (S_ISDIR(st.st_mode)) error = EISDIR;
  else if (!S_ISREG(st.st_mode)) error = static_cast<int>(kErrNotRegularFile);
  if (error == 0) return fd;
  ::close(fd);
  errno = error;
  return -1;
}

}  // namespace

std::optional<std::string> ReadFileBytes(const std::string& path, size_t limit) {
  const int fd = OpenRegularFile(path);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  char chunk[65536];
  const size_t wanted = limit + 1;
  while (bytes.size() < wanted) {
    const auto n = ::read(fd, chunk, std::min(sizeof chunk, wanted - bytes.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      errno = error;
      return std::nullopt;
    }
    if (n == 0) break;
    bytes.append(chunk, static_cast<size_t>(n));
  }
  ::close(fd);
  return bytes;
}

namespace {
std::string FromU8(const std::u8string& text) { return std::string(text.begin(), text.end()); }
}  // namespace

std::filesystem::path FsPath(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8Path(const std::filesystem::path& path) { return FromU8(path.u8string()); }

std::string Utf8GenericPath(const std::filesystem::path& path) { return FromU8(path.generic_u8string()); }

std::string FileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool TFileObject::Close() {
  if (!IsOpen()) return true;
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) return Fail();
  return true;
}

bool TFileObject::Read(size_t& count, void* buffer) {
  size_t wanted = count;
  count = 0;
  if (!IsOpen()) {
    errno = EBADF;
    return Fail();
  }
  ssize_t n;
  do {
    n = ::read(fd_, buffer, static_cast<unsigned>(std::min<size_t>(wanted, INT_MAX)));
  } while (n < 0 && errno == EINTR);
  if (n < 0) return Fail();
  count = static_cast<size_t>(n);
  return true;
}

bool TFileObject::Write(size_t& count, const void* buffer) {
  size_t wanted = count;
  count = 0;
  if (!IsOpen()) {
    errno = EBADF;
    return Fail();
  }
  // One write() call in the normal case; the loop only continues a short write.
  const auto* bytes = static_cast<const char*>(buffer);
  while (count < wanted) {
    ssize_t n = ::write(fd_, bytes + count, static_cast<unsigned>(std::min<size_t>(wanted - count, INT_MAX)));
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail();
    }
    if (n == 0) {
      errno = EIO;
      return Fail();
    }
    count += static_cast<size_t>(n);
  }
  return true;
}

bool TFileObject::Seek(int64_t offset, int whence, int64_t* position) {
  int64_t result = ::lseek64(fd_, offset, whence);
  if (result < 0) return Fail();
  if (position) *position = result;
  return true;
}

bool TFileObject::Size(int64_t& size) {
  if (!platform::DescriptorSize(fd_, size)) return Fail();
  return true;
}

bool TFileObject::Truncate(int64_t length) {
  if (!platform::TruncateDescriptor(fd_, length)) return Fail();
  return true;
}

bool TFileObject::Flush() {
  if (!platform::SyncDescriptor(fd_)) return Fail();
  return true;
}

namespace {

bool FailDirectory(TLogObject& sink, int error) {
  sink.SetError(static_cast<uint32_t>(error));
  LogError(sink, "CreateDirectory %lu", static_cast<unsigned long>(error));
  return false;
}

size_t LastSeparator(const std::string& text, size_t before) {
  for (size_t i = before + 1; i-- > 0;) {
    if (platform::IsPathSeparator(text[i])) return i;
  }
  return std::string::npos;
}

size_t NextSeparator(const std::string& text, size_t from) {
  for (size_t i = from; i < text.size(); ++i) {
    if (platform::IsPathSeparator(text[i])) return i;
  }
  return std::string::npos;
}

}  // namespace

bool CreateDirectories(const std::string& path, TLogObject& sink, mode_t mode) {
  std::string text;
  try {
    text = path;
  } catch (const std::bad_alloc&) {
    sink.SetError(kErrOutOfMemory);
    return false;
  } catch (const std::length_error&) {
    sink.SetError(kErrOutOfMemory);
    return false;
  }
  // "a/b/" names the same directory as "a/b"; without this the last mkdir would see "a/b" made
  // a moment before and report it as already there.
  while (text.size() > 1 && platform::IsPathSeparator(text.back())) text.pop_back();
  if (text.empty()) return FailDirectory(sink, ENOENT);
  const size_t fullLength = text.size();

  // Walk up to the deepest part of the path that exists; everything below it is created.
  size_t end = fullLength;
  for (;;) {
    size_t cut = LastSeparator(text, end - 1);
    if (cut == std::string::npos || cut == 0) break;
    if (PathExists(text.substr(0, cut))) break;
    end = cut;
  }

  // Walk down, one level at a time.
  for (;;) {
    size_t next = end == fullLength ? std::string::npos : NextSeparator(text, end + 1);
    std::string level = text.substr(0, end);
    if (!platform::MakeDirectory(level, mode)) {
      int error = errno;
      // Another process may make an intermediate level between our test and our mkdir; that
      // is as good as making it ourselves. The final level must be new.
      if (!(error == EEXIST && end < fullLength && platform::IsDirectory(level))) {
        return FailDirectory(sink, error);
      }
    }
    if (end == fullLength) return true;
    end = next == std::string::npos ? fullLength : next;
  }
}

}  // namespace zentrel
