#include "fleet/fleet_folder.h"

namespace zentrel::fleet {

// Windows keeps access in the folder's ACL, which the files inherit; the mode bits do not apply.
unsigned OutputFileMode(const std::string&) { return 0600; }

void NarrowNewFileModes(unsigned) {}

}  // namespace zentrel::fleet
