#pragma once
// Sensor passwords travel inside sensor commands ("PW", "PN" and "FP" tokens). Whatever we write
// to a log or show as a sent command goes through MaskSensorPasswords first.
#include <string>
#include <string_view>

namespace zentrel {

// "SP,PW:1:1234,PN:1:77" -> "SP,PW:1:****,PN:1:****"; everything else unchanged.
std::string MaskSensorPasswords(std::string_view command);

// The same inside tracker lines: the sensor command of a characteristic write ("$BT>GATCWC=" and
// "$BT>CWC=" lines) travels as hexadecimal text, which is decoded, masked and encoded again.
// Other lines are unchanged; text may hold several lines.
std::string MaskTrackerLines(std::string_view text);

}  // namespace zentrel
