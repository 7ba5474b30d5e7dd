// The snapshot and profile readers with random files (a snapshot or profile may come from
// anywhere): whatever a reader takes must write back to a file that reads to the very same
// contents, hold no password, and compare equal to itself.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "sensor_history/compare.h"
#include "sensor_history/profile.h"
#include "sensor_history/snapshot.h"

namespace zentrel::history {
namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "history file invariant broken: %s\n", what);
  std::abort();
}
#define CHECK(cond)           \
  do {                        \
    if (!(cond)) Fail(#cond); \
  } while (0)

void Snapshots(std::string_view text) {
  Snapshot s;
  std::string error;
  if (!SnapshotFromJson(text, s, error)) {
    CHECK(!error.empty());
    return;
  }
  for (const SnapshotValue& v : s.values) CHECK(!IsSecretValue(v.name, v.type));
  const std::string once = SnapshotToJson(s);
  Snapshot again;
  CHECK(SnapshotFromJson(once, again, error));
  CHECK(SnapshotToJson(again) == once);
  CHECK(CompareSettings(s, again).empty());
}

void Profiles(std::string_view text) {
  Profile p;
  std::string error;
  if (!ProfileFromJson(text, p, error)) {
    CHECK(!error.empty());
    return;
  }
  const std::string once = ProfileToJson(p);
  Profile again;
  CHECK(ProfileFromJson(once, again, error));
  CHECK(ProfileToJson(again) == once);
  const std::vector<std::string> names = p.Names();
  CHECK(CompareSettings(p.AsSnapshot(), again.AsSnapshot(), &names).empty());
}

}  // namespace
}  // namespace zentrel::history

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  zentrel::history::Snapshots(text);
  zentrel::history::Profiles(text);
  return 0;
}
