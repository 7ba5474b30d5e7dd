/*
 * Tests the entry checks behind the main window's tracker and sensor fields and the OK rules of
 * the password, log request and command dialogs. CheckTrackerEntries and CheckSensorEntries return
 * a hint that stays null when the entries are accepted, along with the parsed values; each case
 * compares the hint text and checks the values only when no hint is expected. The digit helpers
 * tested here count characters and saturate numbers rather than wrap.
 */
#include "ui/behaviour/entry_checks.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/text_codec.h"
#include "sensor_control/settings.h"

namespace zentrel {
namespace {

// The hints the checks are expected to return, compared as text, not as pointers.
const char* const kTrackerIdHint = "Ожидается ввод ID трекера...";
const char* const kTrackerPasswordHint = "Ожидается ввод пароля трекера...";
const char* const kSensorIdHint = "Ожидается ввод ID датчика...";
const char* const kSensorPasswordHint = "Ожидается ввод пароля датчика...";

// Maps a null hint to an empty string so an accepted case compares equal.
std::string HintOf(const char* hint) { return hint ? hint : ""; }

// The id must be digits, above zero and at most 4294967295, and is checked before the password;
// the password needs 4 to 8 characters, counted as characters and not bytes, and is kept converted
// to CP1251.
TEST(TrackerEntries, IdThenPasswordAreChecked) {
  const struct {
    const char* id;
    const char* password;
    const char* hint;
    uint32_t wantId;
  } cases[] = {
      {"0", "1234", kTrackerIdHint, 0},         {"12a", "1234", kTrackerIdHint, 0},
      {"", "1234", kTrackerIdHint, 0},          {"-5", "1234", kTrackerIdHint, 0},
      {"123", "123", kTrackerPasswordHint, 123}, {"123", "123456789", kTrackerPasswordHint, 123},
      {"123", "1234", nullptr, 123},            {"123", "abcdefgh", nullptr, 123},
      {"123", "пароль", nullptr, 123},  // six characters, twelve bytes
      {"123", "пар", kTrackerPasswordHint, 123},  // three characters, six bytes
      {"4294967295", "abcd", nullptr, 4294967295u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " / " + c.password);
    const TrackerEntries e = CheckTrackerEntries(c.id, c.password);
    EXPECT_EQ(HintOf(e.hint), HintOf(c.hint));
    if (!c.hint) {
      EXPECT_EQ(e.id, c.wantId);
      EXPECT_EQ(e.password, Utf8ToCp1251(c.password));
    }
  }
  // What the settings file cannot keep is refused with its own hint.
  const TrackerEntries comma = CheckTrackerEntries("123", "ab,cd");
  ASSERT_NE(comma.hint, nullptr);
  // Compared by prefix only, as the hint goes on past these words.
  EXPECT_EQ(std::string(comma.hint).rfind("Пароль трекера не должен", 0), 0u);
}

// The upper-case prefix E, EU, ET, EL or EH with six digits sets the type; lower case or five
// digits is refused. The password is digits or empty, empty gives 0, a space is refused and too
// large a number saturates at 0xFFFFFFFF.
TEST(SensorEntries, IdDecidesTheTypeAndThePasswordIsDigitsOrEmpty) {
  const struct {
    const char* id;
    const char* password;
    const char* hint;
    int type;
    uint32_t wantPassword;
  } cases[] = {
      {"E123456", "", nullptr, kSensorFuel, 0},         {"EU123456", "42", nullptr, kSensorTilt, 42},
      {"ET123456", "7", nullptr, kSensorET, 7},         {"EL123456", "", nullptr, kSensorEL, 0},
      {"EH123456", "", nullptr, kSensorEH, 0},          {"e123456", "", kSensorIdHint, 0, 0},
      {"eu123456", "", kSensorIdHint, 0, 0},            {"E12345", "", kSensorIdHint, 0, 0},
      {"", "", kSensorIdHint, 0, 0},                    {"E123456", "12a", kSensorPasswordHint, kSensorFuel, 0},
      {"E123456", " 1", kSensorPasswordHint, kSensorFuel, 0},
      {"E123456", "99999999999", nullptr, kSensorFuel, 0xFFFFFFFFu},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " / " + c.password);
    const SensorEntries e = CheckSensorEntries(c.id, c.password);
    EXPECT_EQ(HintOf(e.hint), HintOf(c.hint));
    if (!c.hint) {
      EXPECT_EQ(e.type, c.type);
      EXPECT_EQ(e.id, c.id);
      EXPECT_EQ(e.password, c.wantPassword);
    }
  }
}

TEST(SensorEntries, PasswordFieldShowsNothingForZero) {
  // Zero shows as an empty field, the same as the empty entry that CheckSensorEntries reads as 0.
  EXPECT_EQ(SensorPasswordText(0), "");
  EXPECT_EQ(SensorPasswordText(4321), "4321");
  EXPECT_EQ(SensorPasswordText(4294967295u), "4294967295");
}

TEST(Digits, CountAndNumber) {
  // DigitCount gives -1 when any character is not an ASCII digit; DigitsToNumber gives 0 for empty
  // text and saturates, so 4294967296 yields 4294967295; IsNumber still refuses empty text.
  EXPECT_EQ(DigitCount(""), 0);
  EXPECT_EQ(DigitCount("0123"), 4);
  EXPECT_EQ(DigitCount("12 3"), -1);
  EXPECT_EQ(DigitCount("١٢"), -1);  // digits of another script are not decimal digits here
  EXPECT_EQ(DigitsToNumber(""), 0u);
  EXPECT_EQ(DigitsToNumber("4294967295"), 4294967295u);
  EXPECT_EQ(DigitsToNumber("4294967296"), 4294967295u);
  EXPECT_TRUE(IsNumber("0"));
  EXPECT_FALSE(IsNumber(""));
  EXPECT_EQ(CharacterCount("пароль"), 6u);
}

TEST(PasswordDialog, OkRules) {
  const struct {
    const char* oldText;
    const char* newText;
    bool factory;
    bool ok;
  } cases[] = {
      {"", "", false, false},   {"", "123", false, true},  {"", "123", true, false}, {"12a", "1", false, false},
      {"1", "x", false, false}, {"42", "", false, true},   {"42", "", true, true},   {"4 2", "", false, false},
  };
  // The cases show both entries must be digits or empty, not both empty, and a factory change
  // needs an old password.
  for (const auto& c : cases)
    EXPECT_EQ(PasswordEntriesAcceptable(c.oldText, c.newText, c.factory), c.ok)
        << c.oldText << "/" << c.newText << (c.factory ? "/factory" : "");
}

// Hours go up to 720 and days up to 30, which is 720 hours; zero, empty and non-digit counts are
// refused.
TEST(LogRequestDialog, OkRules) {
  const struct {
    const char* count;
    int unit;
    bool ok;
  } cases[] = {
      {"720", kLogUnitHours, true},  {"721", kLogUnitHours, false}, {"30", kLogUnitDays, true},
      {"31", kLogUnitDays, false},   {"0", kLogUnitHours, false},   {"", kLogUnitHours, false},
      {"1", kLogUnitHours, true},    {"48", kLogUnitDays, false},   {"48", kLogUnitHours, true},
      {"1x", kLogUnitHours, false},
      {"178956971", kLogUnitDays, false},  // 24 times this wraps to 8 in 32 bits; it is refused
      {"99999999999", kLogUnitHours, false},
  };
  // The day limit must hold without wrapping: 178956971 times 24 is 4294967304, which is 8 modulo
  // 2 to the 32.
  for (const auto& c : cases) EXPECT_EQ(LogRequestAcceptable(c.count, c.unit), c.ok) << c.count << "/" << c.unit;
  // The blocks are hours: 2 days give 48, 5 hours give 5, and an empty count gives no value.
  EXPECT_EQ(LogRequestBlocks("2", kLogUnitDays), 48u);
  EXPECT_EQ(LogRequestBlocks("5", kLogUnitHours), 5u);
  EXPECT_FALSE(LogRequestBlocks("", kLogUnitHours).has_value());
}

TEST(CommandDialog, OkNeedsText) {
  EXPECT_FALSE(CommandAcceptable(""));
  EXPECT_TRUE(CommandAcceptable("G"));
}

}  // namespace
}  // namespace zentrel
