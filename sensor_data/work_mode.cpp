// The fuel level sensor's work mode word "WM": bits 0-3 smoothing, 4-7 thermal compensation
// (set means off), 8-11 calibration-table algorithm, 12-15 range 4096 instead of 1024.
#include "foundation/text_codec.h"
#include "sensor_data/sensor_parameters.h"

namespace zentrel {

uint32_t SensorParameters::EncodeWorkMode() const {
  uint32_t word = 0;
  if (IntValue(kParamWmAlg) != 0) word += 0x100;
  if (IntValue(kParamWmRng) != 0) word += 0x8000;
  if (IntValue(kParamWmTc) != 0) word += 0x80;
  return word | static_cast<uint32_t>(IntValue(kParamWmSm));
}

void SensorParameters::DecodeWorkMode(uint32_t word) {
  BuildValueList();
  bool alg = (word & 0x0F00) != 0;
  bool rng = (word & 0xF000) != 0;
  bool tc = (word & 0x00F0) != 0;
  values[kParamWmAlg]->SetInt(alg ? 1 : 0, alg ? "с тарировкой"_w1251 : "без тарировки"_w1251);
  values[kParamWmRng]->SetInt(rng ? 1 : 0, rng ? std::string_view("4096") : std::string_view("1024"));
  values[kParamWmSm]->SetInt(static_cast<int32_t>(word & 0x0F));
  values[kParamWmTc]->SetInt(tc ? 1 : 0, tc ? "выключена"_w1251 : "включена"_w1251);
  values[kParamWM]->SetInt(static_cast<int32_t>(word));
}

}  // namespace zentrel
