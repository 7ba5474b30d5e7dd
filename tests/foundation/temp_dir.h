#pragma once
// A fresh temporary folder per test, removed with everything in it afterwards.
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace zentrel::testing {

class TempDir {
public:
  TempDir() {
    std::random_device random;
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      auto path = std::filesystem::temp_directory_path() / ("zentrel-test-" + std::to_string(random()));
      std::error_code error;
      if (std::filesystem::create_directory(path, error)) path_ = path.string();
    }
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // With a trailing "/".
  std::string Path() const { return path_ + "/"; }
  bool Ok() const { return !path_.empty(); }

private:
  std::string path_;
};

// A file's whole content (empty when it cannot be read).
inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace zentrel::testing
