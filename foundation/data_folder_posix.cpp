#include "foundation/data_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "foundation/wide_text.h"

namespace zentrel {
namespace {

constexpr const char* kAppFolder = "zentrel-tool/";

std::string HomeFolder() {
  std::string home = EnvironmentUtf8("HOME");
  if (!home.empty()) return home;
  // No HOME (a service or a stripped environment): ask the user database.
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry{};
  passwd* result = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result &&
      result->pw_dir && result->pw_dir[0] != '\0') {
    return result->pw_dir;
  }
  return "/tmp";
}

// Base directory variables must be absolute; a relative value is ignored as if unset.
std::string BaseFolder(const char* variable, const char* homeRelative) {
  std::string base = EnvironmentUtf8(variable);
  if (base.empty() || base.front() != '/') base = WithSeparator(HomeFolder()) + homeRelative;
  return WithSeparator(base) + kAppFolder;
}

}  // namespace

namespace platform {

std::string DefaultSettingsFolder() { return BaseFolder("XDG_CONFIG_HOME", ".config"); }
std::string DefaultStateFolder() { return BaseFolder("XDG_STATE_HOME", ".local/state"); }
char PathSeparator() { return '/'; }

}  // namespace platform
}  // namespace zentrel
