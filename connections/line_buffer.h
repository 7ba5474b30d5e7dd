#pragma once
// CASCIIBuffer: received 8-bit text, cut into lines and fields in place. A line or a field is
// handed out as a pointer into the buffer, made zero-terminated by writing a 0 over the byte that
// ends it; every byte so overwritten is remembered and put back (Restore) before the next
// operation. So a pointer from GetLine, Match or GetText stays valid only until the next call.
// Nothing here allocates: the storage lives in CASCIIBufferTempl.
#include <cstdint>

namespace zentrel {

// What Match looks for in a line: a prefix, then fields ended by separators.
struct AnswerPattern {
  const char* prefix = "";      // the line must begin with it; "" matches any line; null is invalid
  const char* separators = "";  // separator k ends field k; the last one serves the rest
  uint32_t minFields = 0;       // fields needed for a match in line mode
  uint32_t maxFields = 0;       // most fields taken; the last one takes the rest of the line
  bool lineOnly = true;         // true: current line only; false: all text held
};

class CASCIIBuffer {
public:
  CASCIIBuffer(const CASCIIBuffer&) = delete;
  CASCIIBuffer& operator=(const CASCIIBuffer&) = delete;

  // Empties the buffer.
  void Clear();
  // Puts every overwritten byte back; field count 0, mark = length.
  void Restore();
  uint32_t FreeSpace() const { return capacity_ - length_; }

  // Copies as much of data as fits behind the text (after Restore and Compact); returns the number
  // of bytes copied, -1 when data is null.
  int Append(uint32_t count, const void* data);
  // Takes count bytes that the caller wrote at FreeSpacePtr() (at most the free space).
  void Commit(uint32_t count);
  // Moves the unconsumed text to the front.
  void Compact();
  // Restores, then returns where bytes for Commit go; FreeSpace() bytes may be written there.
  char* FreeSpacePtr();

  // The current line, zero-terminated in place. result: 2 complete line, 1 line begun but not
  // ended, 0 nothing to read.
  const char* GetLine(int& result);
  // Moves the read position past the current line and its CR/LF run; 1 done, 0 line incomplete.
  int ConsumeLine();
  // Makes pos (a pointer into the unconsumed text) the read position; 1 done, -1 out of range.
  int ConsumeTo(const char* pos);
  // Matches pattern against the current line (or all text held); fields then readable with
  // GetText & co. start/stop (pointers into the text, null for none) narrow the matched span.
  // -1 pattern not applicable, 0 no match (text left as it was), 1 match.
  int Match(const AnswerPattern& pattern, const char* start = nullptr, const char* stop = nullptr);

  uint32_t FieldCount() const { return fieldCount_; }
  // Field i's text; "" when i is not below the field count.
  const char* GetText(uint32_t i) const;
  // Field i read as a decimal number after skipping up to the first digit or '-'; 0 when none.
  int32_t GetInt(uint32_t i) const;
  int64_t GetInt64(uint32_t i) const;
  // Field i read as hexadecimal after skipping up to the first hex digit; 0 when none.
  uint32_t GetHex(uint32_t i) const;
  // Field i read as a floating-point number; 0 when none.
  double GetDouble(uint32_t i) const;

  // True when the last GetLine found its line ended by a '$' instead of CR/LF.
  bool LineCut() const { return lineCut_; }

  uint32_t Capacity() const { return capacity_; }
  uint32_t Length() const { return length_; }
  uint32_t ReadPos() const { return readPos_; }
  uint32_t Mark() const { return mark_; }
  uint32_t SavedCount() const { return savedCount_; }
  uint32_t MaxFields() const { return maxFields_; }
  // Start of the whole text (consumed bytes included) and of the unconsumed text.
  const char* Text() const { return text_; }
  const char* ReadPtr() const { return text_ + readPos_; }
  // Offset of field i from the start of the text; the length when i is not below the field count.
  uint32_t FieldOffset(uint32_t i) const { return i < fieldCount_ ? fieldOffsets_[i] : length_; }

protected:
  CASCIIBuffer(uint32_t capacity, uint32_t maxFields, char* text, uint32_t* fieldOffsets,
               uint32_t* savedPositions, char* savedBytes);

private:
  void Terminate(uint32_t pos);  // remembers text_[pos] and writes a 0 over it
  uint32_t LineEnd(uint32_t from) const;

  // Offsets Match works between: fields lie in [start, stop); the prefix may run to prefixEnd.
  struct MatchSpan {
    uint32_t start = 0;
    uint32_t stop = 0;
    uint32_t prefixEnd = 0;
  };
  bool ToOffset(const char* ptr, uint32_t& out) const;
  int FindMatchSpan(const AnswerPattern& pattern, const char* start, const char* stop,
                    MatchSpan& span) const;
  bool PrefixMatches(const char* prefix, const MatchSpan& span, uint32_t& prefixLength) const;
  uint32_t SplitFields(const AnswerPattern& pattern, uint32_t separatorCount, uint32_t from,
                       uint32_t stop);
  uint32_t FieldEnd(char separator, uint32_t from, uint32_t stop) const;
  void TrimAndTerminate(uint32_t& first, uint32_t end);

  uint32_t capacity_;
  uint32_t length_ = 0;
  uint32_t readPos_ = 0;
  uint32_t mark_ = 0;
  uint32_t fieldCount_ = 0;
  uint32_t savedCount_ = 0;
  uint32_t maxFields_;
  uint32_t* fieldOffsets_;
  uint32_t* savedPositions_;
  char* savedBytes_;
  char* text_;
  bool lineCut_ = false;
};

// Storage for N bytes of text and F fields.
template <uint32_t N, uint32_t F>
class CASCIIBufferTempl : public CASCIIBuffer {
public:
  // The base only records where the storage is; it is emptied once it exists.
  CASCIIBufferTempl() : CASCIIBuffer(N, F, text_, offsets_, savedPositions_, savedBytes_) {
    Clear();
  }

private:
  char text_[N + 1];
  uint32_t offsets_[F];
  uint32_t savedPositions_[F + 1];
  char savedBytes_[F + 1];
};

// The receive line buffer of every connection.
class CRxBuffer : public CASCIIBufferTempl<4096, 48> {};

}  // namespace zentrel
