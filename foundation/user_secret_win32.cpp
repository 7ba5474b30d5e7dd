#include "foundation/user_secret.h"

#include <windows.h>
#include <wincrypt.h>

#include <vector>

namespace zentrel {
namespace {

// Tells the sealed blobs of this program apart from any other of the same user.
constexpr char kEntropy[] = "ZentrelTool settings";

DATA_BLOB Blob(std::string_view bytes) {
  return DATA_BLOB{static_cast<DWORD>(bytes.size()), reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()))};
}

DATA_BLOB EntropyBlob() { return Blob(std::string_view(kEntropy, sizeof(kEntropy) - 1)); }

std::string TakeBlob(DATA_BLOB& blob) {
  std::string bytes(reinterpret_cast<const char*>(blob.pbData), blob.cbData);
  SecureZeroMemory(blob.pbData, blob.cbData);
  LocalFree(blob.pbData);
  return bytes;
}

std::optional<std::string> ToBase64(const std::string& bytes) {
  const DWORD flags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
  DWORD length = 0;
  auto data = reinterpret_cast<const BYTE*>(bytes.data());
  if (!CryptBinaryToStringA(data, static_cast<DWORD>(bytes.size()), flags, nullptr, &length)) return std::nullopt;
  std::string text(length, '\0');
  if (!CryptBinaryToStringA(data, static_cast<DWORD>(bytes.size()), flags, text.data(), &length)) return std::nullopt;
  text.resize(length);
  while (!text.empty() && (text.back() == '\0' || text.back() == '\r' || text.back() == '\n')) text.pop_back();
  return text;
}

std::optional<std::string> FromBase64(std::string_view text) {
  DWORD length = 0;
  if (!CryptStringToBinaryA(text.data(), static_cast<DWORD>(text.size()), CRYPT_STRING_BASE64, nullptr, &length,
                            nullptr, nullptr)) {
    return std::nullopt;
  }
  std::string bytes(length, '\0');
  if (!CryptStringToBinaryA(text.data(), static_cast<DWORD>(text.size()), CRYPT_STRING_BASE64,
                            reinterpret_cast<BYTE*>(bytes.data()), &length, nullptr, nullptr)) {
    return std::nullopt;
  }
  bytes.resize(length);
  return bytes;
}

}  // namespace

bool UserSecretSealing() { return true; }

std::optional<std::string> SealUserSecret(std::string_view secret) {
  DATA_BLOB in = Blob(secret);
  DATA_BLOB entropy = EntropyBlob();
  DATA_BLOB out{};
  if (!CryptProtectData(&in, L"ZentrelTool", &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
    return std::nullopt;
  }
  std::string sealed(reinterpret_cast<const char*>(out.pbData), out.cbData);
  LocalFree(out.pbData);
  return ToBase64(sealed);
}

std::optional<std::string> UnsealUserSecret(std::string_view sealedText) {
  if (sealedText.empty()) return std::nullopt;
  std::optional<std::string> sealed = FromBase64(sealedText);
  if (!sealed || sealed->empty()) return std::nullopt;
  DATA_BLOB in = Blob(*sealed);
  DATA_BLOB entropy = EntropyBlob();
  DATA_BLOB out{};
  if (!CryptUnprotectData(&in, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
    return std::nullopt;
  }
  return TakeBlob(out);
}

// The sealed text holds the whole secret: nothing is kept elsewhere.
void ForgetUserSecret(std::string_view) {}

}  // namespace zentrel
