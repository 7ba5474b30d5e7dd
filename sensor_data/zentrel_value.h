#pragma once
// CZentrelValue: the value of one sensor parameter, kept by catalogue index in the value list of
// the sensor data. The value remembers the text it was last given even after a reset, so a page
// can still show the last reading while a new one is on its way.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/ref_count.h"

namespace zentrel {

class CZentrelValue : public CRefCount {
public:
  CZentrelValue() = default;
  ~CZentrelValue() override = default;

  // Sets type, name and description and clears the numbers; text is kept.
  void Init(std::string_view name, std::string_view description, uint32_t type);
  // Clears valid and the numbers; everything else is kept.
  void Reset();
  // Takes a received value: the token's type replaces ours; the number is read from the text for
  // integers and reals (an integer is left as it was when the text holds no number).
  void SetFromText(std::string_view text, uint32_t type);
  // Integer parameters only: sets the number and its text (the number in decimal when text is
  // null). Other types are left alone.
  void SetInt(int32_t value, const std::string_view* text = nullptr);
  void SetInt(int32_t value, std::string_view text) { SetInt(value, &text); }

  // The value as shown to the user; empty (0) unless valid. Returns the length written to out.
  size_t ToText(std::string& out) const;
  // The value as a sensor token "name:type:value"; empty (0) unless valid.
  size_t ToToken(std::string& out) const;

  uint32_t type = 0;
  bool valid = false;
  std::string name;         // Windows-1251
  std::string description;  // Windows-1251; empty for names outside the fixed catalogue
  int32_t intValue = 0;
  float realValue = 0.0f;
  std::string text;  // Windows-1251, as last received or set
};

// Number reading shared with the log and answer parsers; none of them depends on the C locale.
// Leading white space and an optional sign, then decimal digits; saturates at the int32 range.
// False (result untouched) when no digit follows.
bool ReadDecimalInt32(std::string_view text, int32_t& result);
// Leading white space, then a decimal floating-point number as "%lf" reads it; false when none.
bool ReadDecimalDouble(std::string_view text, double& result);

}  // namespace zentrel
