/*
 * Converts text between Windows-1251, UTF-8 and UTF-16 one code point at a time, and checks and
 * repairs UTF-8. Windows-1251 bytes become code points through the header's kHigh table, and code
 * points go back through EncodeCp1251. UTF-8 is checked strictly by Utf8SequenceAt, which drives
 * validation and repair, while conversions decode it with the header's more lenient DecodeUtf8,
 * which yields U+FFFD for a bad sequence. Output is built by AppendUtf8 and AppendUtf16.
 */
#include "foundation/text_codec.h"

namespace zentrel {

namespace {

char32_t FromCp1251(char c) {
  auto b = static_cast<unsigned char>(c);
  if (b < 0x80) return b;
  char16_t u = detail::kHigh[b - 0x80];
  // A table entry of 0 marks a byte the code page leaves undefined; it becomes U+FFFD.
  return u ? u : 0xFFFD;
}

void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
  } else {
    // Code points above U+FFFF become a surrogate pair. For example, U+1F600 minus 0x10000 is
    // 0xF600, which gives 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  }
}

}  // namespace

size_t Utf8SequenceAt(std::string_view text, size_t i) {
  // Positions past the end read as 0, which fails every continuation check, so a sequence cut off
  // at the end gives 0 instead of reading out of bounds.
  const auto byte = [&](size_t k) { return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0u; };
  const unsigned b = byte(0);
  if (b < 0x80) return 1;
  // Continuation bytes, C0 and C1 (which could only start overlong forms) and F5..FF start no
  // sequence.
  const size_t length = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
  if (length == 0) return 0;
  // The second byte's range is narrower after E0, ED, F0 and F4.
  const unsigned lo = b == 0xE0 ? 0xA0 : b == 0xF0 ? 0x90 : 0x80;
  const unsigned hi = b == 0xED ? 0x9F : b == 0xF4 ? 0x8F : 0xBF;
  // For example, E0 80 80 is refused as overlong and ED A0 80 as a surrogate.
  if (byte(1) < lo || byte(1) > hi) return 0;
  for (size_t k = 2; k < length; ++k) {
    if ((byte(k) & 0xC0) != 0x80) return 0;
  }
  return length;
}

bool IsValidUtf8(std::string_view text) {
  for (size_t i = 0, n; i < text.size(); i += n) {
    if ((n = Utf8SequenceAt(text, i)) == 0) return false;
  }
  return true;
}

std::string RepairedUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const size_t n = Utf8SequenceAt(text, i);
    if (n == 0) out += "\xEF\xBF\xBD";
    else out.append(text.substr(i, n));
    // Only the first bad byte is skipped. "\xE2\x82A" thus gives U+FFFD twice (the cut-off
    // sequence, then the lone continuation byte) followed by "A".
    i += n == 0 ? 1 : n;
  }
  return out;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string Cp1251ToUtf8(std::string_view text) {
  std::string out;
  // Bytes above 0x7F take two or three UTF-8 bytes, so this size is only a starting guess.
  out.reserve(text.size() * 2);
  for (char c : text) AppendUtf8(out, FromCp1251(c));
  return out;
}

std::string Utf8ToCp1251(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // DecodeUtf8 advances i itself, by at least one byte, so the loop always ends.
  for (size_t i = 0; i < text.size();) out += detail::EncodeCp1251(detail::DecodeUtf8(text.data(), text.size(), i));
  return out;
}

std::u16string Cp1251ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  // The cast keeps the full value, because every table entry and U+FFFD fits in one UTF-16 unit.
  for (char c : text) out += static_cast<char16_t>(FromCp1251(c));
  return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) AppendUtf16(out, detail::DecodeUtf8(text.data(), text.size(), i));
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    // A high surrogate directly followed by a low one is joined; for example, D83D DE00 gives
    // 0x10000 + (0x3D << 10) + 0x200 = U+1F600. A lone surrogate becomes U+FFFD.
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp < 0xE000) {
      cp = 0xFFFD;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

}  // namespace zentrel
