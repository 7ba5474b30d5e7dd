#pragma once
// The sensor's vocabulary: 144 fixed parameters (index = position in a sensor's value list), 30
// answer codes with their refusal flags, and the time base of the sensor's log and file times.
// Names and descriptions are Windows-1251 bytes.
//
// The name map grows: a name a sensor reports that is not in the fixed table gets the next free
// index and keeps it for the rest of the process, so values of one name always land in one slot.
// Radio data must not make it grow without bound, so at most kMaxAddedParams names are added
// and a name longer than kMaxParamNameLength is never added; such names get kNoParamIndex.
#include <cstdint>
#include <string>
#include <string_view>

namespace zentrel {

enum ParamType : uint32_t {
  kTypeText = 0,
  kTypeInt = 1,
  kTypeReal = 2,
  kTypePassword = 3,
};

struct ParamDef {
  uint32_t index;
  std::string_view name;         // Windows-1251; compared byte for byte
  std::string_view description;  // Windows-1251
  uint32_t type;
};

struct AnswerCodeDef {
  uint32_t index;
  std::string_view code;
  int8_t flag;  // 1 refused or warned, 0 accepted
};

constexpr uint32_t kCatalogueSize = 144;
constexpr uint32_t kAnswerCodeCount = 30;  // also the index of "not in the table"

// Well-known rows used by the sensor messages and pages.
constexpr uint32_t kParamTS = 14;
constexpr uint32_t kParamHK = 17;
constexpr uint32_t kParamLK = 18;
constexpr uint32_t kParamWM = 26;
constexpr uint32_t kParamWmAlg = 27;
constexpr uint32_t kParamWmRng = 28;
constexpr uint32_t kParamWmSm = 29;
constexpr uint32_t kParamWmTc = 30;
constexpr uint32_t kParamTO = 32;
constexpr uint32_t kParamTT = 35;  // the calibration-mode flag
constexpr uint32_t kParamTF = 33;
constexpr uint32_t kParamFirstTable = 39;  // FT1
constexpr uint32_t kParamLastTable = 138;  // FL50
constexpr uint32_t kParamSerial = 139;     // as read on connecting; the certificate names them
constexpr uint32_t kParamFirmware = 140;

// Bounds on what a sensor can add to the name map (see above).
constexpr uint32_t kMaxAddedParams = 1024;
constexpr size_t kMaxParamNameLength = 255;
constexpr uint32_t kNoParamIndex = UINT32_MAX;

// 2010-01-01 00:00:00 UTC as a file time (100-ns units since 1601) and as Unix seconds.
constexpr uint64_t kTimeBaseFileTime = 129067776000000000ULL;
constexpr int64_t kTimeBaseUnixSeconds = 1262304000;

// Builds both maps if needed and sets the time base; calling it again changes nothing.
void InitCatalogue();

// Index of a name; a name not yet known is added with the next free index (from 144 up).
// kNoParamIndex when the name is too long or the map is full.
uint32_t ParamIndex(std::string_view name);
// 0..29 for a code in the table, 30 for any other text.
uint32_t AnswerCodeIndex(std::string_view code);
// The flag of rows 0..29, -1 for anything else.
int8_t AnswerCodeFlag(uint32_t index);

// Fixed row i (0..143), or nullptr beyond the fixed table.
const ParamDef* CatalogueRow(uint32_t index);
const AnswerCodeDef* AnswerCodeRow(uint32_t index);

// The name a sensor added at `index` (144 and up); empty for any other index.
std::string ParamNameAt(uint32_t index);

// 0 until the name map is built, then 144 plus the number of names added.
uint32_t NextFreeParamIndex();
// The time base as set by InitCatalogue (0 before).
uint64_t CatalogueTimeBase();

}  // namespace zentrel
