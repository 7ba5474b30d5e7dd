#include "tests/windows/gui_driver/step_failure.h"

#include <cstdio>

namespace gui_driver {

void Step(const std::string& what) {
  std::printf("== %s\n", what.c_str());
  std::fflush(stdout);
}

void Note(const std::string& what) {
  std::printf("   %s\n", what.c_str());
  std::fflush(stdout);
}

void Expect(bool ok, const std::string& expected, const std::string& seen) {
  if (!ok) throw StepFailure("expected " + expected + "; seen " + seen);
}

}  // namespace gui_driver
