#include "tank/session_files.h"

#include <filesystem>
#include <system_error>

#include "foundation/data_folder.h"
#include "foundation/file.h"
#include "foundation/file_link.h"
#include "tank/session_store.h"

namespace zentrel::tank {

std::optional<std::string> NewestSessionPath(const std::string& sensorId) {
  namespace fs = std::filesystem;
  // The file name of a session started at the epoch tells the folder and the sensor's prefix.
  const fs::path sample = FsPath(DefaultSessionPath(sensorId, 0));
  const std::string sampleName = Utf8Path(sample.filename());
  const std::string prefix = sampleName.substr(0, sampleName.size() - std::string("19700101-000000.json").size());
  std::optional<std::string> newest;
  std::string newestName;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(sample.parent_path(), ec)) {
    const std::string name = Utf8Path(e.path().filename());
    // The prefix ends with "-", so "E12345-" never takes "E123456-…".
    if (name.size() != sampleName.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    if (name.compare(name.size() - 5, 5, ".json") != 0 || !e.is_regular_file(ec)) continue;
    if (newest && name <= newestName) continue;
    newest = Utf8Path(e.path());
    newestName = name;
  }
  return newest;
}

std::string SessionFolder() {
  return WithSeparator(FolderOf(DefaultSessionPath("sensor", 0)));
}

bool SessionIsFor(const SessionParams& stored, const std::string& sensorId) { return stored.sensorId == sensorId; }

FileLock::Result ClaimSessionFile(const std::string& path, FileLock& lock, std::string& target, std::string& detail) {
  namespace fs = std::filesystem;
  target = path;
  if (IsLink(path)) {
    // Replacing the file atomically renames over the name; done to the link's own name, the link
    // would become a plain file and its target keep the old session.
    std::error_code ec;
    const fs::path resolved = fs::weakly_canonical(FsPath(path), ec);
    if (ec) {
      detail = "cannot follow the link " + path + ": " + ec.message();
      return FileLock::Result::Failed;
    }
    target = Utf8Path(resolved);
  }
  return lock.Lock(target + ".lock", detail);
}

}  // namespace zentrel::tank
