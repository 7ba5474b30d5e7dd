#pragma once
// Numbers as the tank texts and files write them, whatever the C locale: files take a decimal
// point and at most three decimals; Russian texts a decimal comma.
#include <optional>
#include <string>
#include <string_view>

#include "foundation/number_text.h"

namespace zentrel::tank {

// "12.5", "100", "-0.125"; up to `decimals` places, trailing zeros dropped.
std::string NumberText(double value, int decimals = 3);
// Full precision for coefficients ("0.1162790698").
std::string PreciseText(double value);
// Litres in a Russian text: "100", "12,5".
std::string LitresText(double litres);
// A level in a Russian text, whole units: "1536".
std::string LevelText(double level);

}  // namespace zentrel::tank
