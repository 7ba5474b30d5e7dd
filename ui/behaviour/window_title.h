#pragma once
// The main window's title: the template's caption and the program's version, the one the build
// gives the project (so it changes with a release, in every renderer). UTF-8.
#include <string>

namespace zentrel {

std::string MainWindowTitle();
// The version alone, as the build states it ("1.5.1").
const char* ProgramVersion();

}  // namespace zentrel
