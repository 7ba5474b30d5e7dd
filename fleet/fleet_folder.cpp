/*
 * Locks a folder through FileLock on its ".fleet.lock" file, turns a lock held by another run into
 * a readable message, and passes on the detail of other failures; other results leave error as it
 * was.
 */
#include "fleet/fleet_folder.h"

namespace zentrel::fleet {

FolderLock::Result FolderLock::Lock(const std::string& folder, std::string& error) {
  std::string detail;
  const Result result = lock_.Lock(folder + "/.fleet.lock", detail);
  if (result == Result::HeldElsewhere) error = "another fleet run is using this folder";
  else if (result == Result::Failed) error = detail;
  return result;
}

}  // namespace zentrel::fleet
