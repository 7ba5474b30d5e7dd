#pragma once
// Sensor passwords travel inside sensor commands ("PW", "PN" and "FP" tokens). Whatever we write
// to a log or show as a sent command goes through MaskSensorPasswords first.
#include <string>
#include <string_view>

namespace zentrel {

// "SP,PW:1:1234,PN:1:77" -> "SP,PW:1:****,PN:1:****"; everything else unchanged.
std::string MaskSensorPasswords(std::string_view command);

}  // namespace zentrel
