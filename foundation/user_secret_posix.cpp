#include <dlfcn.h>
#include <sys/random.h>

#include <cstdlib>
#include <cstring>

#include "foundation/hex_text.h"
#include "foundation/user_secret.h"

namespace zentrel {
namespace {

// The user's secret service (a desktop keyring) through libsecret, found at run time: the program
// runs without the library, and without a service, keeping the passwords in its 0600 file instead.
// The few types are declared here as the library's stable interface lays them out.
struct SchemaAttribute {
  const char* name;
  int type;  // 0: a string
};
struct Schema {
  const char* name;
  int flags;  // 0: none
  SchemaAttribute attributes[32];
  int reserved;
  void* reserved1[7];
};
struct Error {
  uint32_t domain;
  int code;
  char* message;
};

using StoreCall = int (*)(const Schema*, const char* collection, const char* label, const char* secret,
                          void* cancellable, Error** error, ...);
using LookupCall = char* (*)(const Schema*, void* cancellable, Error** error, ...);
using ClearCall = int (*)(const Schema*, void* cancellable, Error** error, ...);
using FreeSecretCall = void (*)(char*);
using FreeErrorCall = void (*)(Error*);

// Each item is named by a random token; the settings file keeps the token in place of the password.
constexpr Schema kSchema{"org.zentrel.Tool.Password", 0, {{"token", 0}, {nullptr, 0}}, 0, {}};
constexpr char kTokenAttribute[] = "token";
constexpr char kSealedPrefix[] = "keyring:";
constexpr size_t kTokenBytes = 16;
constexpr char kProbeToken[] = "probe";

class SecretService {
public:
  static SecretService& Get() {
    static SecretService service;
    return service;
  }
  bool Available() const { return available_; }

  bool Store(const std::string& token, std::string_view secret) {
    const std::string text(secret);
    Error* error = nullptr;
    const bool ok = store_(&kSchema, nullptr, "ZentrelTool", text.c_str(), nullptr, &error, kTokenAttribute,
                           token.c_str(), nullptr) != 0;
    Forget(error);
    return ok && !error;
  }
  std::optional<std::string> Lookup(const std::string& token) {
    Error* error = nullptr;
    char* found = lookup_(&kSchema, nullptr, &error, kTokenAttribute, token.c_str(), nullptr);
    Forget(error);
    if (!found) return std::nullopt;
    std::string secret(found);
    freeSecret_(found);  // wipes it
    return secret;
  }
  void Clear(const std::string& token) {
    Error* error = nullptr;
    clear_(&kSchema, nullptr, &error, kTokenAttribute, token.c_str(), nullptr);
    Forget(error);
  }

private:
  SecretService() {
    const char* wanted = std::getenv("ZENTREL_SECRET_SERVICE");
    if (wanted && std::strcmp(wanted, "off") == 0) return;
    library_ = dlopen("libsecret-1.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library_) return;
    store_ = reinterpret_cast<StoreCall>(dlsym(library_, "secret_password_store_sync"));
    lookup_ = reinterpret_cast<LookupCall>(dlsym(library_, "secret_password_lookup_sync"));
    clear_ = reinterpret_cast<ClearCall>(dlsym(library_, "secret_password_clear_sync"));
    freeSecret_ = reinterpret_cast<FreeSecretCall>(dlsym(library_, "secret_password_free"));
    freeError_ = reinterpret_cast<FreeErrorCall>(dlsym(library_, "g_error_free"));
    if (!store_ || !lookup_ || !clear_ || !freeSecret_ || !freeError_) return;
    // A service that answers but cannot keep an item (no keyring to keep it in, a locked one that
    // nobody can unlock here) would lose the passwords: only one that stores is used.
    available_ = Store(kProbeToken, "probe");
    if (available_) Clear(kProbeToken);
  }
  void Forget(Error* error) {
    if (error) freeError_(error);
  }

  void* library_ = nullptr;
  StoreCall store_ = nullptr;
  LookupCall lookup_ = nullptr;
  ClearCall clear_ = nullptr;
  FreeSecretCall freeSecret_ = nullptr;
  FreeErrorCall freeError_ = nullptr;
  bool available_ = false;
};

std::optional<std::string> NewToken() {
  unsigned char bytes[kTokenBytes];
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) return std::nullopt;
  return HexEncode(std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes));
}

// The token of a sealed text, or "" when the text is none of ours.
std::string TokenOf(std::string_view sealed) {
  if (sealed.substr(0, sizeof kSealedPrefix - 1) != kSealedPrefix) return {};
  sealed.remove_prefix(sizeof kSealedPrefix - 1);
  if (sealed.size() != 2 * kTokenBytes) return {};
  for (char c : sealed) {
    if (HexDigitValue(c) < 0) return {};
  }
  return std::string(sealed);
}

}  // namespace

bool UserSecretSealing() { return SecretService::Get().Available(); }

std::optional<std::string> SealUserSecret(std::string_view secret) {
  SecretService& service = SecretService::Get();
  std::optional<std::string> token = NewToken();
  if (!service.Available() || !token || !service.Store(*token, secret)) return std::nullopt;
  return kSealedPrefix + *token;
}

std::optional<std::string> UnsealUserSecret(std::string_view sealed) {
  SecretService& service = SecretService::Get();
  const std::string token = TokenOf(sealed);
  if (!service.Available() || token.empty()) return std::nullopt;
  return service.Lookup(token);
}

void ForgetUserSecret(std::string_view sealed) {
  SecretService& service = SecretService::Get();
  const std::string token = TokenOf(sealed);
  if (service.Available() && !token.empty()) service.Clear(token);
}

}  // namespace zentrel
