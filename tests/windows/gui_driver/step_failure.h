#pragma once
// How a driver step reports: each step prints what it does, and the first check that fails ends
// the run with what was expected and what the windows showed.
#include <stdexcept>
#include <string>

namespace gui_driver {

class StepFailure : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

void Step(const std::string& what);
void Note(const std::string& what);
// Throws StepFailure when `ok` is false.
void Expect(bool ok, const std::string& expected, const std::string& seen);

}  // namespace gui_driver
