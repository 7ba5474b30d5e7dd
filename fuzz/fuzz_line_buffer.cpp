// The receive line buffer against a plain string model: random byte chunks go in, lines are read
// and consumed, patterns of random prefixes, separators and field counts are matched, and every
// field is read in every form. After each step the unconsumed text must still be exactly what the
// model holds, and the lines handed out must be the model's.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "connections/line_buffer.h"

namespace {

using zentrel::AnswerPattern;
using zentrel::CASCIIBufferTempl;

// A small buffer reaches the full-buffer paths often; the production size the rest.
using SmallBuffer = CASCIIBufferTempl<64, 6>;
using FullBuffer = CASCIIBufferTempl<4096, 48>;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "line buffer invariant broken: %s\n", what);
  std::abort();
}
#define CHECK(cond)              \
  do {                           \
    if (!(cond)) Fail(#cond);    \
  } while (0)

bool IsTerminator(char c) { return c == '\r' || c == '\n'; }

// Where the current line of `text` ends: the first CR/LF, or a '$' after the first byte;
// npos when the line is not complete.
size_t ModelLineEnd(const std::string& text) {
  if (text.empty()) return std::string::npos;
  if (IsTerminator(text[0])) return 0;
  for (size_t i = 1; i < text.size(); ++i) {
    if (IsTerminator(text[i]) || text[i] == '$') return i;
  }
  return std::string::npos;
}

std::string Unconsumed(zentrel::CASCIIBuffer& b) {
  b.Restore();
  return std::string(b.ReadPtr(), b.Length() - b.ReadPos());
}

template <class Buffer>
void Run(FuzzedDataProvider& in) {
  Buffer buffer;
  std::string model;
  // Patterns keep pointers to these strings; they live for the whole run.
  std::string prefix, separators;

  for (int step = 0; step < 256 && in.remaining_bytes() > 0; ++step) {
    switch (in.ConsumeIntegralInRange<int>(0, 7)) {
      case 0: {  // a chunk of received bytes
        std::string chunk = in.ConsumeRandomLengthString(600);
        const size_t room = buffer.Capacity() - model.size();
        int n = buffer.Append(static_cast<uint32_t>(chunk.size()), chunk.data());
        CHECK(n >= 0 && static_cast<size_t>(n) == std::min(room, chunk.size()));
        model.append(chunk, 0, static_cast<size_t>(n));
        break;
      }
      case 1: {  // bytes written straight into the free space
        std::string chunk = in.ConsumeRandomLengthString(600);
        char* at = buffer.FreeSpacePtr();
        const uint32_t n = std::min<uint32_t>(buffer.FreeSpace(), static_cast<uint32_t>(chunk.size()));
        std::memcpy(at, chunk.data(), n);
        buffer.Commit(n);
        model.append(chunk, 0, n);
        break;
      }
      case 2: {  // read the current line
        int result = -1;
        const char* line = buffer.GetLine(result);
        const size_t end = ModelLineEnd(model);
        if (model.empty()) {
          CHECK(result == 0);
        } else if (end == std::string::npos) {
          CHECK(result == 1);
          CHECK(std::string(line) == model.substr(0, std::strlen(line)));
        } else {
          CHECK(result == 2);
          const bool cut = model[end] == '$';
          CHECK(buffer.LineCut() == cut);
          // A cut line gives up its last byte to carry the terminating 0.
          const size_t length = cut ? end - 1 : end;
          CHECK(std::strlen(line) <= length);
          CHECK(std::memcmp(line, model.data(), std::strlen(line)) == 0);
          if (std::memchr(model.data(), 0, length) == nullptr) CHECK(std::strlen(line) == length);
        }
        break;
      }
      case 3: {  // consume the current line
        const size_t end = ModelLineEnd(model);
        int r = buffer.ConsumeLine();
        if (end == std::string::npos) {
          CHECK(r == 0);
        } else {
          CHECK(r == 1);
          size_t next = end;
          while (next < model.size() && IsTerminator(model[next])) ++next;
          model.erase(0, next);
        }
        break;
      }
      case 4: {  // move the read position
        buffer.Restore();
        const size_t skip = in.ConsumeIntegralInRange<size_t>(0, model.size());
        CHECK(buffer.ConsumeTo(buffer.ReadPtr() + skip) == 1);
        model.erase(0, skip);
        if (buffer.ReadPos() > 0) CHECK(buffer.ConsumeTo(buffer.Text()) == -1);
        break;
      }
      case 5: {  // match a random pattern and read every field every way
        prefix = in.ConsumeRandomLengthString(12);
        separators = in.ConsumeRandomLengthString(6);
        prefix.resize(std::strlen(prefix.c_str()));
        separators.resize(std::strlen(separators.c_str()));
        AnswerPattern p;
        p.prefix = in.ConsumeBool() ? prefix.c_str() : "";
        p.separators = separators.c_str();
        p.minFields = in.ConsumeIntegralInRange<uint32_t>(0, 60);
        p.maxFields = in.ConsumeIntegralInRange<uint32_t>(0, 60);
        p.lineOnly = in.ConsumeBool();
        const char* start = nullptr;
        const char* stop = nullptr;
        buffer.Restore();
        if (in.ConsumeBool() && !model.empty()) {
          start = buffer.ReadPtr() + in.ConsumeIntegralInRange<size_t>(0, model.size());
        }
        if (in.ConsumeBool() && !model.empty()) {
          stop = buffer.ReadPtr() + in.ConsumeIntegralInRange<size_t>(0, model.size());
        }
        int r = buffer.Match(p, start, stop);
        CHECK(r >= -1 && r <= 1);
        if (r == 1) {
          CHECK(buffer.FieldCount() <= buffer.MaxFields());
          CHECK(buffer.FieldCount() <= p.maxFields);
          if (p.lineOnly) CHECK(buffer.FieldCount() >= p.minFields);
          // The line as received began with the prefix; in place it is whole, unless a '$' right
          // behind it cut the line and took its last byte for the terminating 0.
          const size_t prefixLength = std::strlen(p.prefix);
          const size_t at = buffer.Mark() - buffer.ReadPos();
          CHECK(model.compare(at, prefixLength, p.prefix) == 0);
          const size_t shown = std::strlen(buffer.Text() + buffer.Mark());
          if (shown < prefixLength) {
            CHECK(p.lineOnly && stop == nullptr);
            CHECK(shown + 1 == prefixLength && model.size() > at + prefixLength);
            CHECK(model[at + prefixLength] == '$');
          }
          CHECK(std::strncmp(buffer.Text() + buffer.Mark(), p.prefix, std::min(shown, prefixLength)) == 0);
          for (uint32_t i = 0; i <= buffer.FieldCount(); ++i) {
            const char* text = buffer.GetText(i);
            if (i < buffer.FieldCount()) {
              CHECK(text >= buffer.Text() && text <= buffer.Text() + buffer.Length());
              CHECK(text + std::strlen(text) <= buffer.Text() + buffer.Length());
              CHECK(buffer.FieldOffset(i) <= buffer.Length());
            } else {
              CHECK(*text == 0);
            }
            volatile int32_t a = buffer.GetInt(i);
            volatile int64_t b = buffer.GetInt64(i);
            volatile uint32_t c = buffer.GetHex(i);
            volatile double d = buffer.GetDouble(i);
            (void)a, (void)b, (void)c, (void)d;
          }
        } else if (r == 0) {
          CHECK(buffer.SavedCount() == 0);
        }
        break;
      }
      case 6:
        buffer.Compact();
        break;
      case 7:
        if (in.ConsumeIntegralInRange<int>(0, 15) == 0) {
          buffer.Clear();
          model.clear();
        }
        break;
    }
    CHECK(buffer.Length() <= buffer.Capacity());
    CHECK(buffer.SavedCount() <= buffer.MaxFields() + 1);
    // Reading may cut the text in place; putting the bytes back must give the model again.
    CHECK(Unconsumed(buffer) == model);
    CHECK(buffer.Text()[buffer.Length()] == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  if (in.ConsumeBool()) {
    Run<SmallBuffer>(in);
  } else {
    Run<FullBuffer>(in);
  }
  return 0;
}
