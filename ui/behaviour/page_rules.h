#pragma once
// The parameter pages' rules: which values each page mirrors, how its entries are written back
// into the sensor data, and what each of its buttons asks and sends. A renderer exchanges the
// entries with its controls and runs the buttons through these tables.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/behaviour/notice_rules.h"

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

// The question a button asks before its write, naming the values the command will carry, so
// what the user confirms is what goes out; empty when the button asks nothing.
std::string PageQuestion(const PageButton& button, const FuelPageEntries& entries);
std::string PageQuestion(const PageButton& button, const TiltPageEntries& entries);

// The page fields the user has changed since they were last loaded. A notice's reload leaves
// them alone, so polling never replaces what is being typed; a write of the page's entries and
// the user's own reload ("Прочитать параметры") give the fields back to the values.
class PageEdits {
public:
  void MarkEdited(int id);
  bool Edited(int id) const;
  bool Any() const { return !edited_.empty(); }
  // Whether a reload puts the values into field `id`.
  bool Reloads(int id) const { return !Edited(id); }
  // After button `button` was run and its command sent.
  void AfterButton(const PageButton& button);

  // A write of the page's entries puts them into the sensor data before it is sent; `undo`
  // puts back what they replaced. Kept until the write's result arrives.
  void RememberWrite(int command, std::function<void(SensorParameters&)> undo);
  // For a notice's bits: when they bring the result of the remembered write and the sensor
  // refused it, the sensor data get back the values the sensor still holds, so the page (and
  // whatever else shows them) does not present refused entries as the sensor's. True then.
  bool UndoRefusedWrite(ISensorBackend& sensor, uint32_t bits);

private:
  std::vector<int> edited_;
  int writeCommand_ = 0;
  std::function<void(SensorParameters&)> undoWrite_;
};

// A page's work for a notice's bits (see PageRefreshFor), after a refused write of its entries
// was undone in the values; the page then reloads them.
PageRefresh PageRefreshForNotice(ISensorBackend& sensor, uint32_t bits, PageEdits& edits);

using PageAsk = std::function<bool(const std::string& question)>;
// Runs page button `id`: only while the sensor is ready. A button that writes the entries takes
// them from the page first (`take`: empty when an entry is refused), then asks its question
// naming them (`ask`, true for OK; the state is checked again after the answer), then stores
// exactly the entries taken — not the fields as they are after the question — and sends.
// Clears the edit marks the write or reload settles. True when the command was sent.
bool RunFuelPageButton(ISensorBackend& sensor, int id, const PageAsk& ask,
                       const std::function<std::optional<FuelPageEntries>()>& take, PageEdits& edits);
bool RunTiltPageButton(ISensorBackend& sensor, int id, const PageAsk& ask,
                       const std::function<std::optional<TiltPageEntries>()>& take, PageEdits& edits);

// "Прочитать таблицу": the calibration table is asked for only while the pages' buttons are
// enabled (a click can arrive after the link went). True when the command was sent.
bool RunReadTable(ISensorBackend& sensor);

// A page entry's number: decimal digits only (no sign, no blanks) up to the signed 32-bit
// maximum; nothing otherwise, and the renderer then puts the cursor into the field.
std::optional<int> PageEntryNumber(std::string_view text);

}  // namespace zentrel
