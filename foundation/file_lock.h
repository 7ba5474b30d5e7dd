#pragma once
// A lock on a lock file: held by one open file at a time (so a second user in this same process
// is refused as another process would be), freed when the object goes or the process ends, so a
// crashed holder never leaves it stuck. The holder's process ID is written into the file, so the
// one refused can be told who holds it. One implementation per system (file_lock_posix.cpp,
// file_lock_win32.cpp); a link planted at the lock file's name is never followed.
#include <cstdint>
#include <string>

namespace zentrel {

class FileLock {
public:
  enum class Result { Locked, HeldElsewhere, Failed };

  FileLock() = default;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

  // Creates the lock file (0600) when missing and takes the lock without waiting. With
  // HeldElsewhere, `detail` is the holder's process ID as written in the file ("" when unknown);
  // with Failed, why.
  Result Lock(const std::string& lockPath, std::string& detail);
  bool Held() const { return handle_ != -1; }
  // Frees the lock (the file stays); nothing when not held.
  void Unlock();

private:
  intptr_t handle_ = -1;
};

}  // namespace zentrel
