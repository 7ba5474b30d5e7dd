#include "foundation/process_info.h"

#include <cstring>

#include "foundation/clock.h"
#include "foundation/data_folder.h"

namespace zentrel {

uint64_t TProcessInfo::PreciseTime() { return PreciseFileTime(); }

std::string TProcessInfo::ProgramFolder() { return SettingsFolder(); }

bool TProcessInfo::ProgramFolder(char* buffer, size_t& length) {
  const std::string folder = SettingsFolder();
  const size_t room = length;
  length = folder.size() + 1;
  if (!buffer || length > room) return false;
  std::memcpy(buffer, folder.c_str(), length);
  return true;
}

}  // namespace zentrel
