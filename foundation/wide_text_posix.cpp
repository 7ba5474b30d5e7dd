#include <cstdlib>

#include "foundation/wide_text.h"

namespace zentrel {

std::string EnvironmentUtf8(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

bool HasEnvironment(const char* name) { return std::getenv(name) != nullptr; }

void SetEnvironmentUtf8(const char* name, const char* value) {
  if (value) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
}

std::vector<std::string> ProgramArguments(int argc, char** argv) { return {argv, argv + argc}; }

void UseUtf8Console() {}

}  // namespace zentrel
