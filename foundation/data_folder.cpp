#include "foundation/data_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <vector>

namespace zentrel {
namespace {

constexpr const char* kAppFolder = "zentrel-tool/";

std::mutex& OverrideLock() {
  static std::mutex lock;
  return lock;
}

std::string& OverrideDir() {
  static std::string dir;
  return dir;
}

std::string WithSlash(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

std::string EnvText(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

std::string HomeFolder() {
  std::string home = EnvText("HOME");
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

// The override from SetDataDirOverride wins over ZENTREL_DATA_DIR; "" when neither is set.
std::string CurrentOverride() {
  {
    std::lock_guard<std::mutex> guard(OverrideLock());
    if (!OverrideDir().empty()) return OverrideDir();
  }
  return WithSlash(EnvText("ZENTREL_DATA_DIR"));
}

// Base directory variables must be absolute; a relative value is ignored as if unset.
std::string BaseFolder(const char* variable, const char* homeRelative) {
  std::string base = EnvText(variable);
  if (base.empty() || base.front() != '/') base = WithSlash(HomeFolder()) + homeRelative;
  return WithSlash(base) + kAppFolder;
}

}  // namespace

std::string SettingsFolder() {
  std::string dir = CurrentOverride();
  return dir.empty() ? BaseFolder("XDG_CONFIG_HOME", ".config") : dir;
}

std::string StateFolder() {
  std::string dir = CurrentOverride();
  return dir.empty() ? BaseFolder("XDG_STATE_HOME", ".local/state") : dir;
}

void SetDataDirOverride(std::string dir) {
  std::lock_guard<std::mutex> guard(OverrideLock());
  OverrideDir() = WithSlash(std::move(dir));
}

}  // namespace zentrel
