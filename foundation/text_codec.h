#pragma once
// Windows-1251 is the program's 8-bit text: tracker and sensor traffic, the settings file, log
// files, status texts. Conversion to UTF-8 (Qt, terminal, JSON) and UTF-16 (communication log)
// happens only at the edges, through these functions. Russian literals are written in UTF-8 in
// the sources and turned into Windows-1251 at compile time with the _w1251 literal.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zentrel {

namespace detail {
// Unicode code points of the bytes 0x80..0xFF (0 where the code page has no character).
constexpr char16_t kHigh[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039,
    0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408,
    0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB,
    0x0458, 0x0405, 0x0455, 0x0457,
    // 0xC0..0xFF: А..я
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B,
    0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433,
    0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B,
    0x044C, 0x044D, 0x044E, 0x044F};

// Decodes one UTF-8 sequence at s[i]; advances i. Bad sequences give U+FFFD and advance one byte.
constexpr char32_t DecodeUtf8(const char* s, size_t n, size_t& i) {
  auto b = static_cast<unsigned char>(s[i]);
  int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
  if (extra < 0 || i + extra >= n + (extra == 0 ? 1 : 0)) {
    ++i;
    return extra == 0 ? b : 0xFFFD;
  }
  char32_t cp = extra == 0 ? b : b & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  i += extra + 1;
  return cp;
}

constexpr char EncodeCp1251(char32_t cp) {
  if (cp < 0x80) return static_cast<char>(cp);
  for (int k = 0; k < 128; ++k) {
    if (kHigh[k] == cp) return static_cast<char>(0x80 + k);
  }
  return '?';
}

template <size_t N>
struct Utf8Literal {
  char data[N]{};
  constexpr Utf8Literal(const char (&s)[N]) {  // NOLINT: literal operator template argument
    for (size_t i = 0; i < N; ++i) data[i] = s[i];
  }
  constexpr size_t CountCp1251() const {
    size_t count = 0;
    for (size_t i = 0; i < N - 1;) {
      DecodeUtf8(data, N - 1, i);
      ++count;
    }
    return count;
  }
};

template <Utf8Literal S>
struct Cp1251Text {
  static constexpr size_t size = S.CountCp1251();
  static constexpr std::array<char, size + 1> bytes = [] {
    std::array<char, size + 1> out{};
    size_t o = 0;
    for (size_t i = 0; i < sizeof(S.data) - 1;) out[o++] = EncodeCp1251(DecodeUtf8(S.data, sizeof(S.data) - 1, i));
    return out;
  }();
};
}  // namespace detail

// "Текст"_w1251: the Windows-1251 bytes of a UTF-8 literal, zero-terminated, in static storage.
template <detail::Utf8Literal S>
constexpr std::string_view operator""_w1251() {
  return {detail::Cp1251Text<S>::bytes.data(), detail::Cp1251Text<S>::size};
}

// One code point appended to `out` in UTF-8.
void AppendUtf8(std::string& out, char32_t cp);
// The length of the well-formed UTF-8 sequence at text[i] (no overlong forms, no surrogates, at
// most U+10FFFF); 0 when there is none.
size_t Utf8SequenceAt(std::string_view text, size_t i);
bool IsValidUtf8(std::string_view text);
// The text with every byte that starts no well-formed sequence replaced by U+FFFD.
std::string RepairedUtf8(std::string_view text);

std::string Cp1251ToUtf8(std::string_view text);
// Characters the code page lacks become "?".
std::string Utf8ToCp1251(std::string_view text);
std::u16string Cp1251ToUtf16(std::string_view text);
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace zentrel
