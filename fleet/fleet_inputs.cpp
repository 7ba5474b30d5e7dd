#include "fleet/fleet_inputs.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "foundation/file.h"

namespace zentrel::fleet {

std::string ContentDigest(std::string_view bytes) {
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

std::string InputsNote(const std::vector<std::string>& files) {
  if (files.empty()) return "";
  std::string note = " [inputs: ";
  for (size_t i = 0; i < files.size(); ++i) {
    // Only a plain file is read here: a pipe would wait for a writer before the run began.
    std::error_code ec;
    const bool plain = std::filesystem::is_regular_file(FsPath(files[i]), ec);
    const auto bytes = plain ? ReadFileBytes(files[i]) : std::nullopt;
    note += (i ? ", " : "") + files[i] + "#" + (bytes ? ContentDigest(*bytes) : std::string("unreadable"));
  }
  return note + "]";
}

}  // namespace zentrel::fleet
