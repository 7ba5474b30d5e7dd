#pragma once
// The parameter pages' rules: which values each page mirrors, how its entries are written back
// into the sensor data, and what each of its buttons asks and sends. A renderer exchanges the
// entries with its controls and runs the buttons through these tables.
#include <array>
#include <functional>
#include <span>

namespace zentrel {

class ISensorBackend;
struct SensorParameters;

struct FuelPageEntries {
  int algorithm = 0;  // radio index: 0 without table, 1 with table
  int range = 0;      // 0: 1024, 1: 4096
  int smoothing = 0;
  int thermal = 0;    // 0 on, 1 off
  int empty = 0;
  int full = 0;
};
FuelPageEntries LoadFuelPage(const SensorParameters& p);
// Smoothing is clamped to 0..15; the work-mode word and its four settings then agree, and the
// empty and full tank values are set, whichever of them the command will carry.
void StoreFuelPage(FuelPageEntries entries, SensorParameters& p);

struct TiltPageEntries {
  int mode = 0;
  int lower = 0;
  int upper = 0;
  int onTime = 0;
  int offTime = 0;
};
TiltPageEntries LoadTiltPage(const SensorParameters& p);
// The mode goes out as entered: this sensor's word has no bit fields to decode.
void StoreTiltPage(const TiltPageEntries& entries, SensorParameters& p);

struct PageButton {
  int id;
  const char* question;  // asked first (OK / Cancel), or null
  bool storesEntries;    // the entries are written into the values before sending
  int command;           // sensor command kind sent
};
extern const std::array<PageButton, 5> kFuelPageButtons;
extern const std::array<PageButton, 5> kTiltPageButtons;

// Runs page button `id`: only while the sensor is ready, after its question (`ask`, true for OK;
// the state is checked again after the answer), with the entries stored first when the button
// carries them (`store`: false when an entry is refused). True when the command was sent.
bool RunPageButton(ISensorBackend& sensor, std::span<const PageButton> buttons, int id,
                   const std::function<bool(const char* question)>& ask, const std::function<bool()>& store);

}  // namespace zentrel
