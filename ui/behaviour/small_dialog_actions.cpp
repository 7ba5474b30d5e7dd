/*
 * Carries out OK for the password, log-request and user-command dialogs. Each dialog's entries are
 * checked again, then ControlState must be Ready, and only then are the parameters written or the
 * request sent. A failed check returns false and sends nothing.
 */
#include "ui/behaviour/small_dialog_actions.h"

#include "foundation/text_codec.h"
#include "ui/behaviour/entry_checks.h"
#include "ui/behaviour/sensor_backend.h"

namespace zentrel {

bool AcceptPasswordChange(ISensorBackend& sensor, const PasswordEntries& entries) {
  if (!PasswordEntriesAcceptable(entries.oldPassword, entries.newPassword, entries.factory)) return false;
  if (ControlState(sensor) != kStateReady) return false;
  SensorParameters& p = sensor.Params();
  // The digit strings become numbers in the shared parameters, which the password command then
  // carries. False is passed so that polling is not kept.
  p.oldPassword = DigitsToNumber(entries.oldPassword);
  p.newPassword = DigitsToNumber(entries.newPassword);
  p.factory = entries.factory;
  sensor.SendParameterCommand(CmdChangePassword, false);
  return true;
}

bool AcceptLogRequest(ISensorBackend& sensor, const std::string& countText, int unit) {
  if (!LogRequestAcceptable(countText, unit) || ControlState(sensor) != kStateReady) return false;
  sensor.StartLogRead(static_cast<uint32_t>(*LogRequestBlocks(countText, unit)));
  return true;
}

bool AcceptUserCommand(ISensorBackend& sensor, const std::string& commandText) {
  if (!CommandAcceptable(commandText) || ControlState(sensor) != kStateReady) return false;
  // Entries arrive in UTF-8; the command goes to the sensor in Windows-1251.
  sensor.SendUserCommand(Utf8ToCp1251(commandText));
  return true;
}

}  // namespace zentrel
