#include "foundation/file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include "foundation/error_codes.h"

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
    fd = ::open(Name().c_str(), flags_ | O_CLOEXEC, mode_);
  } while (fd < 0 && errno == EINTR);
  SetError(fd < 0 ? static_cast<uint32_t>(errno) : 0);
  fd_ = fd;
  return IsOpen();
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
    n = ::read(fd_, buffer, wanted);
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
    ssize_t n = ::write(fd_, bytes + count, wanted - count);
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
  off_t result = ::lseek(fd_, static_cast<off_t>(offset), whence);
  if (result < 0) return Fail();
  if (position) *position = result;
  return true;
}

bool TFileObject::Size(int64_t& size) {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return Fail();
  size = st.st_size;
  return true;
}

bool TFileObject::Truncate(int64_t length) {
  if (::ftruncate(fd_, static_cast<off_t>(length)) != 0) return Fail();
  return true;
}

bool TFileObject::Flush() {
  if (::fsync(fd_) != 0) return Fail();
  return true;
}

bool PathExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

namespace {

bool FailDirectory(TLogObject& sink, int error) {
  sink.SetError(static_cast<uint32_t>(error));
  LogError(sink, "CreateDirectory %lu", static_cast<unsigned long>(error));
  return false;
}

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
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
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  if (text.empty()) return FailDirectory(sink, ENOENT);
  const size_t fullLength = text.size();

  // Walk up to the deepest part of the path that exists; everything below it is created.
  size_t end = fullLength;
  for (;;) {
    size_t cut = text.rfind('/', end - 1);
    if (cut == std::string::npos || cut == 0) break;
    if (PathExists(text.substr(0, cut))) break;
    end = cut;
  }

  // Walk down, one level at a time.
  for (;;) {
    size_t next = end == fullLength ? std::string::npos : text.find('/', end + 1);
    std::string level = text.substr(0, end);
    if (::mkdir(level.c_str(), mode) != 0) {
      int error = errno;
      // Another process may make an intermediate level between our test and our mkdir; that
      // is as good as making it ourselves. The final level must be new.
      if (!(error == EEXIST && end < fullLength && IsDirectory(level))) {
        return FailDirectory(sink, error);
      }
    }
    if (end == fullLength) return true;
    end = next == std::string::npos ? fullLength : next;
  }
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, mode_t mode) {
  if (path.empty()) return false;
  std::string temp = path + ".tmp.XXXXXX";
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;

  bool ok = ::fchmod(fd, mode) == 0;
  size_t done = 0;
  while (ok && done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  // The data must be on disk before the rename makes it the file, or a crash could leave an
  // empty file where the old one was.
  ok = ok && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  // Make the rename itself durable; the new contents are in place either way.
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return true;
}

}  // namespace zentrel
