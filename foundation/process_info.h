#pragma once
// TProcessInfo: what time it is with sub-millisecond resolution, and where the program keeps its
// files. The program's own folder is read-only once installed, so the "program folder" here is
// the data folder (SettingsFolder()), which holds the settings file.
#include <cstddef>
#include <cstdint>
#include <string>

namespace zentrel {

class TProcessInfo {
public:
  // UTC in 100-ns units since 1601-01-01, from the counter calibrated once at start.
  static uint64_t PreciseTime();
  // The millisecond clock of sensor control: PreciseTime() / 10000.
  static int64_t PreciseMs() { return static_cast<int64_t>(PreciseTime() / 10000); }

  // `length` is the buffer's size in bytes; it becomes the folder's length plus one (the
  // terminating zero). Fails when that is more than the buffer holds; otherwise copies the folder
  // (ending with "/") and the zero. A null buffer only reports the length needed.
  static bool ProgramFolder(char* buffer, size_t& length);
  static std::string ProgramFolder();
};

}  // namespace zentrel
