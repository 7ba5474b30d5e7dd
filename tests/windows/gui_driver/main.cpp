// gui_driver.exe: drives zentrel-tool.exe through its real windows, as a technician would.
//   gui_driver session TOOL_EXE DATA_DIR
//   gui_driver screenshots TOOL_EXE DATA_DIR OUT_DIR LOG_FILE
// Prints each step; ends with exit code 1 at the first step whose check fails, saying what was
// expected and what the windows showed.
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/wide_text.h"
#include "tests/windows/gui_driver/screenshot_script.h"
#include "tests/windows/gui_driver/session_script.h"
#include "tests/windows/gui_driver/step_failure.h"

int main(int argc, char** argv) {
  zentrel::UseUtf8Console();
  const std::vector<std::string> args = zentrel::ProgramArguments(argc, argv);
  const bool session = args.size() == 4 && args[1] == "session";
  const bool screenshots = args.size() == 6 && args[1] == "screenshots";
  if (!session && !screenshots) {
    std::fprintf(stderr,
                 "usage: gui_driver session TOOL_EXE DATA_DIR\n"
                 "       gui_driver screenshots TOOL_EXE DATA_DIR OUT_DIR LOG_FILE\n");
    return 2;
  }
  try {
    if (session)
      gui_driver::RunSession(args[2], args[3]);
    else
      gui_driver::TakeScreenshots({args[2], args[3], args[4], args[5]});
  } catch (const gui_driver::StepFailure& failure) {
    std::printf("FAIL: %s\n", failure.what());
    std::fflush(stdout);
    return 1;
  }
  std::printf("gui_driver: %s passed\n", session ? "session" : "screenshots");
  return 0;
}
