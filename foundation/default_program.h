#pragma once
// Opening a file the program wrote (a document page) in the program the user chose for its kind,
// usually the browser. The program starts on its own: nothing waits for it or sees its end.
#include <string>
#include <vector>

namespace zentrel {

// `path` in the file system's encoding (UTF-8 on Windows). False when the opener could not be
// started; what the opener then does with the file is its own affair.
bool OpenWithDefaultProgram(const std::string& path);

#ifndef _WIN32
// Starts `argv[0]` (looked up in PATH when it has no '/') with exactly these arguments, no shell
// between, detached: its own session, no descriptors of ours beyond 0–2, never waited for (no
// zombie is left). False when the program is not found or cannot be started.
bool StartDetached(const std::vector<std::string>& argv);
#endif

}  // namespace zentrel
