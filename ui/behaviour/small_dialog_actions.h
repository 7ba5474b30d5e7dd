#pragma once
// What OK does in the actions menu's small dialogs, for every renderer: the entries are checked
// again and the sensor must still be ready (a notice may have ended the link while the dialog
// was open); only then is the request handed to the state machine. False keeps the dialog open.
// Entries are UTF-8, as the renderers read them.
#include <string>

namespace zentrel {

class ISensorBackend;

struct PasswordEntries {
  std::string oldPassword;
  std::string newPassword;
  bool factory = false;
};
bool AcceptPasswordChange(ISensorBackend& sensor, const PasswordEntries& entries);
// `unit` is a LogUnit.
bool AcceptLogRequest(ISensorBackend& sensor, const std::string& countText, int unit);
bool AcceptUserCommand(ISensorBackend& sensor, const std::string& commandText);

}  // namespace zentrel
