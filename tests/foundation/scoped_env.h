#pragma once
// Sets or clears one environment variable for the life of a test and restores it after.
#include <optional>
#include <string>

#include "foundation/wide_text.h"

namespace zentrel::testing {

class ScopedEnv {
public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (HasEnvironment(name)) old_ = EnvironmentUtf8(name);
    SetEnvironmentUtf8(name, value);
  }
  ~ScopedEnv() { SetEnvironmentUtf8(name_, old_ ? old_->c_str() : nullptr); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace zentrel::testing
