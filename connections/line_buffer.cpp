#include "connections/line_buffer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace zentrel {

namespace {

// 1: line terminator (LF, CR); 2: '$', which starts a tracker line; 0: any other byte.
constexpr std::array<uint8_t, 256> MakeClasses() {
  std::array<uint8_t, 256> c{};
  c['\n'] = 1;
  c['\r'] = 1;
  c['$'] = 2;
  return c;
}
constexpr std::array<uint8_t, 256> kClass = MakeClasses();

inline uint8_t ClassOf(char ch) { return kClass[static_cast<unsigned char>(ch)]; }
inline bool IsBlank(char ch) { return static_cast<unsigned char>(ch) <= 32; }
inline bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }
inline bool IsHexDigit(char ch) {
  return IsDigit(ch) || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
}

// Reads an optional '-' and the decimal digits after it. Overflow wraps (in unsigned arithmetic,
// so it is defined) instead of failing: a number that long is garbage either way.
template <typename T>
T ReadDecimal(const char* s) {
  bool negative = *s == '-';
  if (negative) ++s;
  using U = std::make_unsigned_t<T>;
  U value = 0;
  for (; IsDigit(*s); ++s) value = static_cast<U>(value * 10u + static_cast<U>(*s - '0'));
  if (negative) value = static_cast<U>(U{0} - value);
  return static_cast<T>(value);
}

}  // namespace

CASCIIBuffer::CASCIIBuffer(uint32_t capacity, uint32_t maxFields, char* text,
                           uint32_t* fieldOffsets, uint32_t* savedPositions, char* savedBytes)
    : capacity_(capacity),
      maxFields_(maxFields),
      fieldOffsets_(fieldOffsets),
      savedPositions_(savedPositions),
      savedBytes_(savedBytes),
      text_(text) {}

void CASCIIBuffer::Clear() {
  length_ = 0;
  readPos_ = 0;
  mark_ = 0;
  fieldCount_ = 0;
  savedCount_ = 0;
  lineCut_ = false;
  text_[0] = 0;
}

void CASCIIBuffer::Restore() {
  // Backwards, so that the oldest saved byte wins should a position ever be saved twice.
  while (savedCount_ > 0) {
    --savedCount_;
    text_[savedPositions_[savedCount_]] = savedBytes_[savedCount_];
  }
  fieldCount_ = 0;
  mark_ = length_;
}

void CASCIIBuffer::Terminate(uint32_t pos) {
  // F fields plus the end of the matched span is the most any operation terminates; the guard
  // keeps a future caller from writing past the saved-byte storage.
  if (savedCount_ > maxFields_) return;
  savedPositions_[savedCount_] = pos;
  savedBytes_[savedCount_] = text_[pos];
  ++savedCount_;
  text_[pos] = 0;
}

int CASCIIBuffer::Append(uint32_t count, const void* data) {
  if (data == nullptr) return -1;
  Restore();
  Compact();
  uint32_t n = std::min(count, FreeSpace());
  std::memcpy(text_ + length_, data, n);
  length_ += n;
  text_[length_] = 0;
  mark_ = length_;
  return static_cast<int>(n);
}

char* CASCIIBuffer::FreeSpacePtr() {
  Restore();
  return text_ + length_;
}

void CASCIIBuffer::Commit(uint32_t count) {
  // Saved positions all lie below the length, so restoring cannot touch the committed bytes.
  Restore();
  length_ += std::min(count, FreeSpace());
  text_[length_] = 0;
  mark_ = length_;
}

void CASCIIBuffer::Compact() {
  if (readPos_ == 0) return;
  Restore();
  uint32_t rest = length_ - readPos_;
  std::memmove(text_, text_ + readPos_, rest);
  length_ = rest;
  readPos_ = 0;
  text_[length_] = 0;
  mark_ = length_;
}

// First byte at or after `from` that ends the line begun at `from`: a terminator, a '$' (not the
// one the line may begin with), or the length when the line is not complete.
uint32_t CASCIIBuffer::LineEnd(uint32_t from) const {
  uint32_t i = from;
  if (i < length_ && ClassOf(text_[i]) != 1) ++i;
  while (i < length_ && ClassOf(text_[i]) == 0) ++i;
  return i;
}

const char* CASCIIBuffer::GetLine(int& result) {
  result = 0;
  lineCut_ = false;
  Restore();
  uint32_t p = readPos_;
  uint32_t i = LineEnd(p);
  if (i < length_) {
    result = 2;
    if (text_[i] == '$') {
      // A new tracker line began before this one ended: the byte before the '$' carries the 0,
      // so the cut line loses its last byte but the '$' stays for the next line.
      lineCut_ = true;
      --i;
    }
    Terminate(i);
  } else if (i > p) {
    result = 1;
  }
  return text_ + p;
}

int CASCIIBuffer::ConsumeLine() {
  Restore();
  uint32_t i = LineEnd(readPos_);
  if (i >= length_) return 0;
  while (i < length_ && ClassOf(text_[i]) == 1) ++i;
  readPos_ = i;
  return 1;
}

int CASCIIBuffer::ConsumeTo(const char* pos) {
  Restore();
  if (pos < text_ + readPos_ || pos > text_ + length_) return -1;
  readPos_ = static_cast<uint32_t>(pos - text_);
  return 1;
}

namespace {

// Whether the pattern can be matched at all with this buffer's field storage.
bool PatternApplies(const AnswerPattern& pattern, uint32_t maxFields) {
  if (pattern.prefix == nullptr || pattern.separators == nullptr) return false;
  if (pattern.minFields > maxFields) return false;
  if (pattern.maxFields > maxFields && !pattern.lineOnly) return false;
  if (pattern.maxFields < pattern.minFields) return false;
  // Without a separator only a single field can be split off.
  return pattern.separators[0] != 0 || pattern.maxFields <= 1;
}

}  // namespace

int CASCIIBuffer::Match(const AnswerPattern& pattern, const char* start, const char* stop) {
  if (!PatternApplies(pattern, maxFields_)) return -1;
  const uint32_t separatorCount = static_cast<uint32_t>(std::strlen(pattern.separators));

  Restore();
  MatchSpan span;
  const int spanResult = FindMatchSpan(pattern, start, stop, span);
  if (spanResult != 1) return spanResult;

  uint32_t prefixLength = 0;
  if (!PrefixMatches(pattern.prefix, span, prefixLength)) return 0;

  mark_ = span.start;
  const uint32_t found = SplitFields(pattern, separatorCount, span.start + prefixLength, span.stop);
  const uint32_t limit = std::min(pattern.maxFields, maxFields_);
  const uint32_t needed = pattern.lineOnly ? pattern.minFields : limit;
  if (found < needed) {
    Restore();
    return 0;
  }
  fieldCount_ = found;
  return 1;
}

// Pointers from outside the text can never be a valid span.
bool CASCIIBuffer::ToOffset(const char* ptr, uint32_t& out) const {
  if (ptr < text_ || ptr > text_ + length_) return false;
  out = static_cast<uint32_t>(ptr - text_);
  return true;
}

// The span Match works on: the unconsumed text (or its current line) after leading blanks,
// narrowed by the caller's start/stop. -1 bad start/stop, 0 nothing to match yet, 1 found.
int CASCIIBuffer::FindMatchSpan(const AnswerPattern& pattern, const char* start, const char* stop,
                                MatchSpan& span) const {
  uint32_t b = readPos_;
  while (b < length_ && IsBlank(text_[b]) && ClassOf(text_[b]) != 1) ++b;

  uint32_t e = length_;
  // Where the line as received ends: a line cut by '$' gives its last byte to the 0 at e, yet
  // its prefix may reach up to the '$' ("$OK$ERR:5" still completes a command as "$OK").
  span.prefixEnd = e;
  if (pattern.lineOnly) {
    e = LineEnd(b);
    if (e >= length_) return 0;
    span.prefixEnd = e;
    if (text_[e] == '$') --e;
  }
  if (b >= e) return 0;

  span.start = b;
  if (start != nullptr && !ToOffset(start, span.start)) return -1;
  span.stop = e;
  if (stop != nullptr && pattern.lineOnly) {
    if (!ToOffset(stop, span.stop)) return -1;
    // A caller's stop is where its span ends: a prefix running past it is no match (the stop's 0
    // would cut it).
    span.prefixEnd = span.stop;
  }
  if (!(span.start < span.stop && span.start < e && b < span.stop)) return -1;
  return 1;
}

// Byte-wise, so a prefix longer than the text stops at the 0 behind it.
bool CASCIIBuffer::PrefixMatches(const char* prefix, const MatchSpan& span,
                                 uint32_t& prefixLength) const {
  prefixLength = 0;
  for (; prefix[prefixLength] != 0; ++prefixLength) {
    const uint32_t at = span.start + prefixLength;
    if (at >= span.prefixEnd || text_[at] != prefix[prefixLength]) return false;
  }
  return true;
}

// Splits [from, stop) into fields, terminating each in place; returns how many were found.
uint32_t CASCIIBuffer::SplitFields(const AnswerPattern& pattern, uint32_t separatorCount,
                                   uint32_t from, uint32_t stop) {
  const uint32_t limit = std::min(pattern.maxFields, maxFields_);
  uint32_t found = 0;
  uint32_t p = from;
  while (p < stop) {
    uint32_t q0 = p;
    uint32_t q;
    uint32_t next;
    if (found + 1 < limit) {
      const char separator = pattern.separators[std::min(found, separatorCount - 1)];
      q = FieldEnd(separator, p, stop);
      next = (q < stop && text_[q] == separator) ? q + 1 : stop;
    } else {
      // The last allowed field takes the rest, separators included.
      q = stop;
      next = stop;
    }
    if (pattern.lineOnly || next < stop) TrimAndTerminate(q0, q);
    if (found < limit) fieldOffsets_[found++] = q0;
    p = next;
  }
  if (text_[stop] != 0) Terminate(stop);
  return found;
}

// First byte at or after `from` that is the separator or a line terminator, or `stop`.
uint32_t CASCIIBuffer::FieldEnd(char separator, uint32_t from, uint32_t stop) const {
  uint32_t q = from;
  while (q < stop && ClassOf(text_[q]) != 1 && text_[q] != separator) ++q;
  return q;
}

// Narrows [first, end) to its text without surrounding blanks and puts a 0 behind it.
void CASCIIBuffer::TrimAndTerminate(uint32_t& first, uint32_t end) {
  while (first < end && IsBlank(text_[first])) ++first;
  while (end > first && IsBlank(text_[end - 1])) --end;
  if (text_[end] != 0) Terminate(end);
}

const char* CASCIIBuffer::GetText(uint32_t i) const {
  return i < fieldCount_ ? text_ + fieldOffsets_[i] : "";
}

int32_t CASCIIBuffer::GetInt(uint32_t i) const {
  const char* s = GetText(i);
  while (*s != 0 && !IsDigit(*s) && *s != '-') ++s;
  return ReadDecimal<int32_t>(s);
}

int64_t CASCIIBuffer::GetInt64(uint32_t i) const {
  const char* s = GetText(i);
  while (*s != 0 && !IsDigit(*s) && *s != '-') ++s;
  // Out-of-range values saturate rather than wrap: 64-bit fields are counters and times.
  long long v = std::strtoll(s, nullptr, 10);
  return static_cast<int64_t>(v);
}

uint32_t CASCIIBuffer::GetHex(uint32_t i) const {
  const char* s = GetText(i);
  while (*s != 0 && !IsHexDigit(*s)) ++s;
  uint32_t value = 0;
  // An "0x" in front is allowed, as the usual hex readers allow it.
  if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X') && IsHexDigit(s[2])) s += 2;
  for (; IsHexDigit(*s); ++s) {
    char c = *s;
    uint32_t d = IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
    value = (value << 4) | d;
  }
  return value;
}

double CASCIIBuffer::GetDouble(uint32_t i) const {
  const char* s = GetText(i);
  // Independent of the process locale: the tracker always writes a '.' as the decimal point.
  while (*s != 0 && IsBlank(*s)) ++s;
  if (*s == '+' && s[1] != '-') ++s;
  const char* end = s + std::strlen(s);
  double value = 0;
  auto r = std::from_chars(s, end, value);
  if (r.ec != std::errc()) return 0;
  return value;
}

}  // namespace zentrel
