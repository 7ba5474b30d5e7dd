#pragma once
// TFileObject: one file used synchronously through its descriptor, each failure kept as the
// object's error (an errno value, or a library code). Plus the small file-system helpers the
// communication log, the settings file and the log export need.
#include <fcntl.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/log_object.h"
#include "foundation/object.h"

#ifdef _WIN32
// The Windows C runtime names these differently or not at all: its "no inherit" is what close-on-
// exec means here, and its files are always synchronous.
#ifndef O_CLOEXEC
#define O_CLOEXEC _O_NOINHERIT
#endif
#ifndef O_NONBLOCK
#define O_NONBLOCK 0
#endif
// A bit of our own, free in the C runtime's flags: OpenPath then opens the name itself, never what
// a link planted there leads to (see own_file_win32.h).
#ifndef O_NOFOLLOW
#define O_NOFOLLOW 0x01000000
#endif
#endif

namespace zentrel {

class TFileObject : public TObject {
public:
  // The name is the file's path. The file is not opened here.
  explicit TFileObject(std::string_view path = {}, int flags = O_RDONLY, mode_t mode = 0600);
  ~TFileObject() override;

  // Only while closed; error 0x20000002 when open.
  bool SetName(std::string_view path);
  // open() flags and creation mode, only while closed (error 0x20000002 when open).
  // O_NONBLOCK is dropped so every file is used synchronously; O_CLOEXEC is always added.
  bool SetMode(int flags, mode_t mode);

  // True at once when already open. Stores errno (0 on success) as the error either way, so a
  // failed open can be retried after SetName or SetMode.
  bool Open();
  // True when not open.
  bool Close();

  // `count` is in: bytes wanted, out: bytes done. Write writes all of them unless an error
  // stops it; Read reads what is there (0 at the end of the file).
  bool Read(size_t& count, void* buffer);
  bool Write(size_t& count, const void* buffer);
  // lseek(); the new position goes to `position` when given.
  bool Seek(int64_t offset, int whence, int64_t* position = nullptr);
  bool Size(int64_t& size);
  // Cuts (or extends) the file to `length` bytes.
  bool Truncate(int64_t length);
  // Pushes the file's data to the disk (fsync).
  bool Flush();

  bool IsOpen() const { return fd_ >= 0; }
  int Handle() const { return fd_; }
  int Flags() const { return flags_; }
  mode_t Mode() const { return mode_; }

private:
  bool Fail();

  int fd_ = -1;
  int flags_ = O_RDONLY;
  mode_t mode_ = 0600;
};

// open() for a UTF-8 path: close-on-exec always, and on Windows a wide-character path and binary
// mode. -1 with errno set on failure.
int OpenFileDescriptor(const std::string& path, int flags, mode_t mode = 0);

// Every file a user names for reading is read through this. The whole file as bytes, or its first
// limit + 1 bytes when it is longer (the caller sees it is too large without reading it all);
// nullopt with errno set when it cannot be opened or read. A FIFO, a device or a folder is refused
// at once (errno kErrNotRegularFile, EISDIR for a folder): reading one may never end or block.
std::optional<std::string> ReadFileBytes(const std::string& path, size_t limit = SIZE_MAX - 1);

// std::filesystem paths from and to UTF-8. A path made from a plain std::string, or its string(),
// would use the system's ANSI code page on Windows and lose every Cyrillic name.
std::filesystem::path FsPath(std::string_view utf8);
std::string Utf8Path(const std::filesystem::path& path);
// With "/" between the parts on every platform.
std::string Utf8GenericPath(const std::filesystem::path& path);
// The last part of a path, after the last "/" or "\\" (a name read on either platform).
std::string FileNameOf(const std::string& path);
// The folder part of a path, before its last "/" or "\\", without that separator; "" when the path
// has none ("a.json").
std::string FolderOf(const std::string& path);

// A new, empty folder of the user's own in the system's temporary folder, named prefix plus a
// unique part; "" when none could be made. No trailing separator.
std::string MakeTemporaryFolder(const std::string& prefix);

// True when the path names an existing file or directory (symbolic links followed).
bool PathExists(const std::string& path);

// Creates the directory and every missing parent, with `mode` (before the umask). The directory
// itself must not exist yet: an existing one fails with EEXIST. On failure the errno goes to the
// sink as its error, with the line "CreateDirectory %lu" through LogError. Never throws.
bool CreateDirectories(const std::string& path, TLogObject& sink, mode_t mode = 0700);

// Replaces the file at `path` with `bytes`: a temporary file beside it is written, synced and
// renamed over the old one, so a reader sees either the old or the new contents whole. On any
// failure the old file is left intact, the temporary file removed, and false returned. The new
// file has `mode` less the process's umask, as open() gives; a link at `path` is replaced, never
// written through.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, mode_t mode);

}  // namespace zentrel
