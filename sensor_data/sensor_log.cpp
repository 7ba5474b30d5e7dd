// The sensor log text and its evaluation into timed measurements.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <memory>

#include "connections/line_buffer.h"
#include "sensor_data/sensor_parameters.h"

namespace zentrel {
namespace {

// The line buffer the log is framed with: 4095-byte lines, 48 fields.
using LogLineBuffer = CASCIIBufferTempl<4096, 48>;

constexpr uint32_t kMaxBlockFields = 48;
constexpr uint32_t kFullBlockFields = 33;  // flag, unused, time, 30 values
constexpr uint32_t kMaxLogValue = 4096;
constexpr uint32_t kBlockStep = 120;       // seconds between two values of a block

// Tried in this order; the first that matches decides what a line is.
constexpr AnswerPattern kBlockLine{"L:", "::,", 4, kMaxBlockFields, true};
constexpr AnswerPattern kUtcLine{"UTC:", ",", 1, kMaxBlockFields, true};
constexpr AnswerPattern kAnswerLine{"AGA,", ",", 1, kMaxBlockFields, true};
constexpr AnswerPattern kCountLine{"TR:", ":,::,", 5, kMaxBlockFields, true};
constexpr AnswerPattern kWarningLine{"WRN", ",", 0, kMaxBlockFields, true};

// A field as an unsigned 32-bit number: negative gives 0, too large saturates.
uint32_t FieldU32(const CASCIIBuffer& buffer, uint32_t i) {
  return static_cast<uint32_t>(std::clamp<int64_t>(buffer.GetInt64(i), 0, UINT32_MAX));
}

// A measured value; anything that is not a plain 0..2^32-1 number counts as out of range.
uint32_t FieldValue(const CASCIIBuffer& buffer, uint32_t i) {
  int64_t v = buffer.GetInt64(i);
  return v < 0 || v > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(v);
}

bool AcceptedValue(uint32_t v) { return v <= kMaxLogValue || v == 6500 || v == 7000; }

bool BadBlockCount(int32_t flag, uint32_t count) {
  return flag != 0 ? count != kFullBlockFields : count < 3 || count > kFullBlockFields;
}

struct LogParser {
  SensorLog& log;
  uint64_t previous = 0;  // time of the last entry taken; wider than 32 bits so +60 cannot wrap

  void BlockLine(const CASCIIBuffer& buffer) {
    const uint32_t fields = buffer.FieldCount();
    const int32_t flag = buffer.GetInt(0);
    uint32_t t = static_cast<uint32_t>(static_cast<uint64_t>(buffer.GetInt64(2)) & 0xFFFFFFFFu);
    uint32_t n = fields;
    if (n > 0 && buffer.GetText(n - 1)[0] == 0) --n;
    if (BadBlockCount(flag, n)) log.valid = false;
    if (log.valid) {
      std::array<uint32_t, kMaxBlockFields> taken;
      uint32_t count = 0;
      for (uint32_t j = 3; j < fields; ++j) {
        if (buffer.GetText(j)[0] == 0) break;
        uint32_t v = FieldValue(buffer, j);
        if (!AcceptedValue(v)) {
          log.valid = false;
          break;
        }
        taken[count++] = v;
      }
      const uint32_t k = 3 + count;
      if (BadBlockCount(flag, k)) {
        log.valid = false;
      } else {
        // Newest value last in the line; every time must be strictly older than the one before.
        for (uint32_t i = count; i-- > 0;) {
          if (t >= previous) {
            log.valid = false;
            break;
          }
          log.entries.push_back({t, taken[i]});
          previous = t;
          t -= kBlockStep;
        }
      }
    }
    ++log.blocks;
  }

  void AnswerLine(const CASCIIBuffer& buffer) {
    for (uint32_t i = 0; i < buffer.FieldCount(); ++i) {
      const char* field = buffer.GetText(i);
      if (std::strlen(field) < 6 || std::strncmp(field, "TS:1:", 5) != 0) continue;
      const char* p = field + 5;
      if (*p < '0' || *p > '9') return;
      uint64_t value = 0;
      for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + static_cast<uint64_t>(*p - '0');
        if (value > UINT32_MAX) return;  // not a sensor clock; leave the log as it is
      }
      log.sensorTime = static_cast<uint32_t>(value);
      log.valid = true;
      previous = uint64_t{log.sensorTime} + 60;
      return;
    }
  }

  void Line(CASCIIBuffer& buffer) {
    if (buffer.Match(kBlockLine) == 1) {
      BlockLine(buffer);
    } else if (buffer.Match(kUtcLine) == 1) {
      log.utcTime = FieldU32(buffer, 0);
    } else if (buffer.Match(kAnswerLine) == 1) {
      AnswerLine(buffer);
    } else if (buffer.Match(kCountLine) == 1) {
      log.expectedBlocks = FieldU32(buffer, 4);
    } else if (buffer.Match(kWarningLine) == 1) {
      log.warning = true;
    }
  }
};

}  // namespace

void ParseLog(std::string_view text, SensorLog& log) {
  auto buffer = std::make_unique<LogLineBuffer>();
  LogParser parser{log};
  size_t pos = 0;
  bool skipping = false;  // inside a line too long for the buffer
  for (;;) {
    if (skipping) {
      // Drop the rest of the overlong line; its end (or a '$', which starts a line) stays.
      size_t end = text.find_first_of("\r\n$", pos);
      if (end == std::string_view::npos) break;
      pos = end;
      skipping = false;
    }
    if (pos < text.size()) {
      uint32_t piece = static_cast<uint32_t>(std::min<size_t>(text.size() - pos, UINT32_MAX));
      int copied = buffer->Append(piece, text.data() + pos);
      if (copied > 0) pos += static_cast<size_t>(copied);
    }
    for (;;) {
      int result = 0;
      buffer->GetLine(result);
      if (result != 2) break;
      parser.Line(*buffer);
      buffer->ConsumeLine();
    }
    if (pos >= text.size()) break;
    if (buffer->Length() - buffer->ReadPos() >= buffer->Capacity()) {
      // A whole buffer without a line end: no line of a sound log is this long. Skip it whole
      // rather than read a cut block with wrong times.
      buffer->Clear();
      skipping = true;
    }
  }
  if (log.blocks < log.expectedBlocks) log.valid = false;
}

uint32_t EntryRealTime(const SensorLog& log, const LogEntry& entry) {
  if (entry.time < log.sensorTime) return log.utcTime - (log.sensorTime - entry.time);
  return log.utcTime;
}

uint32_t SecondsSinceTimeBase() {
  using namespace std::chrono;
  int64_t unixSeconds = duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
  return static_cast<uint32_t>(std::clamp<int64_t>(unixSeconds - kTimeBaseUnixSeconds, 0, UINT32_MAX));
}

void SensorParameters::EvaluateLog(std::string_view trackerLog, uint32_t nowSinceBase) {
  log.Clear();
  if (logValidity == kLogNone) return;
  log.parseTime = nowSinceBase;
  ParseLog(trackerLog, log);
  if (log.utcTime == 0) return;
  if (log.warning) {
    logValidity = kLogRefused;
  } else if (!log.entries.empty()) {
    logValidity = log.valid ? kLogValid : kLogPartly;
  }
}

}  // namespace zentrel
