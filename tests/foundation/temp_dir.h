#pragma once
// A fresh temporary folder per test, removed with everything in it afterwards.
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace zentrel::testing {

class TempDir {
public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zentrel-test-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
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

}  // namespace zentrel::testing
