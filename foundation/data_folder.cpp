#include "foundation/data_folder.h"

#include <mutex>

#include "foundation/wide_text.h"

namespace zentrel {
namespace {

std::mutex& OverrideLock() {
  static std::mutex lock;
  return lock;
}

std::string& OverrideDir() {
  static std::string dir;
  return dir;
}

// The override from SetDataDirOverride wins over ZENTREL_DATA_DIR; "" when neither is set.
std::string CurrentOverride() {
  {
    std::lock_guard<std::mutex> guard(OverrideLock());
    if (!OverrideDir().empty()) return OverrideDir();
  }
  return WithSeparator(EnvironmentUtf8("ZENTREL_DATA_DIR"));
}

}  // namespace

std::string WithSeparator(std::string dir) {
  if (!dir.empty() && dir.back() != '/' && dir.back() != platform::PathSeparator()) {
    dir += platform::PathSeparator();
  }
  return dir;
}

std::string SettingsFolder() {
  std::string dir = CurrentOverride();
  return dir.empty() ? platform::DefaultSettingsFolder() : dir;
}

std::string StateFolder() {
  std::string dir = CurrentOverride();
  return dir.empty() ? platform::DefaultStateFolder() : dir;
}

void SetDataDirOverride(std::string dir) {
  std::lock_guard<std::mutex> guard(OverrideLock());
  OverrideDir() = WithSeparator(std::move(dir));
}

}  // namespace zentrel
