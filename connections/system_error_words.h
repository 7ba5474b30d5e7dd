#pragma once
// The system's own words for an error code, in the user's language (Windows: the user's UI
// language, never forced to English; Linux: the locale's messages). UTF-8, without the trailing
// full stop and line break; empty when the system has none.
#include <string>

namespace zentrel {

std::string SystemErrorWords(unsigned long error);

}  // namespace zentrel
