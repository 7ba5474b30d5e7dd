#include "ui/behaviour/window_title.h"

#include "ui/behaviour/dialog_templates.h"

namespace zentrel {

const char* ProgramVersion() { return ZENTREL_VERSION_TEXT; }

std::string MainWindowTitle() { return std::string(kMainTemplate.caption) + " " + ProgramVersion(); }

}  // namespace zentrel
