#pragma once
// The output folder of a fleet run: held by one run at a time, and what the run writes there is no
// more readable than the jobs file it came from. The file modes have one implementation per system
// (fleet_folder_posix.cpp, fleet_folder_win32.cpp).
#include <string>

#include "foundation/file_lock.h"

namespace zentrel::fleet {

// A lock on a folder, kept until the object goes or the process ends (a crashed run frees it).
// The lock file is a link-free ".fleet.lock" in the folder.
class FolderLock {
public:
  using Result = FileLock::Result;

  // error: why, when not Locked.
  Result Lock(const std::string& folder, std::string& error);

private:
  FileLock lock_;
};

// The permission bits for the files a run writes: the process's umask applied, and nothing the
// jobs file itself does not allow others (the owner always reads and writes).
unsigned OutputFileMode(const std::string& jobsFile);

// Makes every file this process and the jobs it starts create afterwards no wider than `mode`
// (the umask is narrowed; the jobs inherit it), so a job's snapshots, logs and reports are as
// private as the summary. Nothing on systems without mode bits.
void NarrowNewFileModes(unsigned mode);

}  // namespace zentrel::fleet
