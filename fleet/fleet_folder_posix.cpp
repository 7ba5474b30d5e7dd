/*
 * Works out the file modes for a run's output from the umask and the jobs file, and narrows the
 * umask for files created later.
 */
#include <sys/stat.h>

#include "fleet/fleet_folder.h"

namespace zentrel::fleet {

unsigned OutputFileMode(const std::string& jobsFile) {
  // umask can be read only by setting it, so a temporary value is set and the old mask restored at
  // once.
  const mode_t mask = umask(077);
  umask(mask);
  unsigned mode = 0666 & ~static_cast<unsigned>(mask);
  struct stat st {};
  // Example: umask 022 gives 0644, and a jobs file of mode 0600 cuts that to 0600; the owner keeps
  // read and write either way.
  if (stat(jobsFile.c_str(), &st) == 0) mode &= static_cast<unsigned>(st.st_mode) | 0600;
  return mode | 0600;
}

void NarrowNewFileModes(unsigned mode) {
  const mode_t mask = umask(077);
  // Example: mode 0600 adds 0177 to the old mask; bits are only ever added, so the umask never
  // loosens.
  umask(mask | (0777 & ~static_cast<mode_t>(mode)));
}

}  // namespace zentrel::fleet
