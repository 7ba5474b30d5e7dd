#pragma once
// Secrets kept in files that may leave this computer (a roaming profile), sealed to the user's
// own account where the platform offers that: on Windows the data protection API of the current
// user; on Linux the user's secret service (a desktop keyring) when one answers on the session
// bus and ZENTREL_SECRET_SERVICE is not "off" — the file then holds only a token naming the
// keyring's item. Elsewhere nothing seals, and the caller keeps the secret in a file only its
// owner reads.
#include <optional>
#include <string>
#include <string_view>

namespace zentrel {

// Whether SealUserSecret can work on this platform.
bool UserSecretSealing();
// The secret sealed for the current user, as printable text (base64, no commas or line ends);
// nullopt when sealing is not available or failed.
std::optional<std::string> SealUserSecret(std::string_view secret);
// The secret back from SealUserSecret's text; nullopt when the text is not a sealed secret of
// this user.
std::optional<std::string> UnsealUserSecret(std::string_view sealed);
// Drops what SealUserSecret stored apart from its text, once no file names it any more.
void ForgetUserSecret(std::string_view sealed);

}  // namespace zentrel
