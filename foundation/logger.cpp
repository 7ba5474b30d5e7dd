#include "foundation/logger.h"

#include <fcntl.h>

#include <cstdio>
#include <ctime>

#include "foundation/clock.h"
#include "foundation/data_folder.h"
#include "foundation/fixed_text.h"
#include "foundation/log_object.h"

namespace zentrel {

namespace {

using TLogLine = TFixedText<kLogLineCapacity>;

// The date and time texts become folder and file names; only digits may do that.
bool IsPathSafe(std::string_view text) {
  if (text.empty() || text.size() > 32) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool EnsureFolder(const std::string& folder) {
  if (PathExists(folder)) return true;
  TFriendlyLogObject sink("CreateCommLog");
  return CreateDirectories(folder, sink, 0700);
}

void AppendStamp(TLogLine& line) {
  tm local{};
  int ms = 0;
  LocalNow(local, ms);
  line.Append("%02d:%02d:%02d.%03d;", local.tm_hour, local.tm_min, local.tm_sec, ms);
}

}  // namespace

CLogger::CLogger(std::string path) : file_(path, O_RDWR | O_CREAT | O_TRUNC, 0600) {}

CLogger::~CLogger() = default;

TRef<CLogger> CLogger::CreateCommLog(std::string_view dateText, std::string_view timeText) {
  if (!IsPathSafe(dateText) || !IsPathSafe(timeText)) return {};
  std::string path = StateFolder() + "Logs";
  if (!EnsureFolder(path)) return {};
  path += '/';
  path += dateText;
  if (!EnsureFolder(path)) return {};
  path += '/';
  path += timeText;
  path += ".txt";

  TRef<CLogger> log(new CLogger(std::move(path)));
  if (log->file_.Open()) log->WriteText("Start");
  return log;
}

TRef<CLogger> CLogger::CreateCommLogNow() {
  tm local{};
  int ms = 0;
  LocalNow(local, ms);
  char date[32];
  char time[32];
  std::snprintf(date, sizeof date, "%04d%02d%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  std::snprintf(time, sizeof time, "%02d%02d%02d%03d", local.tm_hour, local.tm_min, local.tm_sec, ms);
  return CreateCommLog(date, time);
}

void CLogger::WriteText(const char* format, ...) {
  if (!IsOpen()) return;
  TLogLine line;
  AppendStamp(line);
  va_list args;
  va_start(args, format);
  line.AppendV(format, args);
  va_end(args);
  line.AppendLineEnd();
  WriteLine(line.Data(), line.Count());
}

void CLogger::WriteTraffic(bool received, std::string_view text) {
  if (!IsOpen()) return;
  TLogLine line;
  AppendStamp(line);
  line.Append("%s;", received ? "Rx" : "Tx");
  line.AppendWidened(text);
  // Tracker lines usually carry their own ending; keep it rather than doubling it.
  const char last = text.empty() ? '\0' : text.back();
  if (last == '\r') {
    line.AppendChar(u'\n');
  } else if (last != '\n') {
    line.AppendLineEnd();
  }
  WriteLine(line.Data(), line.Count());
}

void CLogger::WriteLine(const char16_t* text, size_t count) {
  unsigned char bytes[2 * kLogLineCapacity];
  if (count > kLogLineCapacity) count = kLogLineCapacity;
  for (size_t i = 0; i < count; ++i) {
    bytes[2 * i] = static_cast<unsigned char>(text[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<unsigned char>(text[i] >> 8);
  }
  size_t size = 2 * count;
  // A failed write is not reported: the exchange goes on without its log.
  file_.Write(size, bytes);
}

}  // namespace zentrel
