#include "ui/behaviour/small_dialog_actions.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "sensor_data/sensor_parameters.h"
#include "tests/support/fake_sensor_backend.h"
#include "ui/behaviour/entry_checks.h"
#include "ui/behaviour/window_state.h"

namespace zentrel {
namespace {

// Each dialog's OK: its entries checked again, the sensor still ready, then exactly one request.
struct OkCase {
  const char* name;
  int32_t state;
  std::function<bool(test::FakeSensor&)> ok;
  const char* call;  // "" when nothing may be sent
};

TEST(SmallDialogOk, SendsOnlyAcceptableEntriesWhileReady) {
  const OkCase cases[] = {
      {"password", kStateReady, [](auto& s) { return AcceptPasswordChange(s, {"123", "456", false}); }, "Param:9"},
      {"password, not ready", kStateSendSensorCommand,
       [](auto& s) { return AcceptPasswordChange(s, {"123", "456", false}); }, ""},
      {"password, letters", kStateReady, [](auto& s) { return AcceptPasswordChange(s, {"12a", "456", false}); }, ""},
      {"factory without old", kStateReady, [](auto& s) { return AcceptPasswordChange(s, {"", "456", true}); }, ""},
      {"log 2 days", kStateReady, [](auto& s) { return AcceptLogRequest(s, "2", kLogUnitDays); }, "LogRead:48"},
      {"log, link gone", kStateIdle, [](auto& s) { return AcceptLogRequest(s, "2", kLogUnitDays); }, ""},
      {"log, too many", kStateReady, [](auto& s) { return AcceptLogRequest(s, "31", kLogUnitDays); }, ""},
      {"command", kStateReady, [](auto& s) { return AcceptUserCommand(s, "GA"); }, "User:GA"},
      {"command, not ready", kStateWaitLink, [](auto& s) { return AcceptUserCommand(s, "GA"); }, ""},
      {"command, empty", kStateReady, [](auto& s) { return AcceptUserCommand(s, ""); }, ""},
  };
  for (const OkCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::FakeSensor sensor;
    sensor.state = c.state;
    EXPECT_EQ(c.ok(sensor), *c.call != 0);
    EXPECT_EQ(sensor.calls.size(), *c.call ? 1u : 0u);
    EXPECT_EQ(sensor.LastCall(), c.call);
  }
}

TEST(SmallDialogOk, PasswordChangeCarriesTheEnteredPasswords) {
  test::FakeSensor sensor;
  sensor.state = kStateReady;
  ASSERT_TRUE(AcceptPasswordChange(sensor, {"0042", "777", true}));
  EXPECT_EQ(sensor.params.oldPassword, 42u);
  EXPECT_EQ(sensor.params.newPassword, 777u);
  EXPECT_TRUE(sensor.params.factory);
}

// The command goes out in the sensor's 8-bit text, not as the UTF-8 the dialog hands over.
TEST(SmallDialogOk, CommandIsSentInTheSensorsEncoding) {
  test::FakeSensor sensor;
  sensor.state = kStateReady;
  ASSERT_TRUE(AcceptUserCommand(sensor, "SN:Бак"));
  EXPECT_EQ(sensor.LastCall(), "User:SN:\xC1\xE0\xEA");
}

}  // namespace
}  // namespace zentrel
