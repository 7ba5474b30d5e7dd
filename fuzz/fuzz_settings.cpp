// The settings file reader with random files: any file must load into a record whose stored text
// reads back to the very same text, so a save after a load never changes the user's settings.
#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "sensor_control/settings.h"

namespace zentrel {
namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "settings invariant broken: %s\n", what);
  std::abort();
}
#define CHECK(cond)           \
  do {                        \
    if (!(cond)) Fail(#cond); \
  } while (0)

const std::string& Folder() {
  static const std::string folder = [] {
    char pattern[] = "/tmp/zentrel-fuzz-settings-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) Fail("no temporary folder");
    return std::string(made) + "/";
  }();
  return folder;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) Fail("cannot write the input file");
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) Fail("short write");
  std::fclose(f);
}

}  // namespace
}  // namespace zentrel

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zentrel;
  const std::string path = Folder() + kSettingsFileName;
  WriteFile(path, std::string(reinterpret_cast<const char*>(data), size));

  Settings loaded;
  loaded.trackerPassword = "left over";  // a load starts from the defaults, whatever was there
  int r = LoadSettings(loaded, path);
  CHECK(r == 1 || r == -1);
  if (r == -1) {
    // No complete line: every stored value is its default.
    Settings defaults;
    CHECK(SettingsText(loaded) == SettingsText(defaults));
  }

  const std::string text = SettingsText(loaded);
  if (!text.empty()) {
    CHECK(SaveSettings(loaded, path) == 1);
    Settings again;
    CHECK(LoadSettings(again, path) == 1);
    CHECK(SettingsText(again) == text);
    CHECK(again.mode == loaded.mode && again.trackerId == loaded.trackerId &&
          again.trackerPassword == loaded.trackerPassword && again.sensorId == loaded.sensorId &&
          again.sensorPassword == loaded.sensorPassword && again.loggingLevel == loaded.loggingLevel);
  }
  unlink(path.c_str());
  return 0;
}
