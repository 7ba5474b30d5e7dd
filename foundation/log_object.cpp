#include "foundation/log_object.h"

#include <cstdarg>
#include <cstdio>
#include <new>
#include <stdexcept>

#include "foundation/error_codes.h"

namespace zentrel {

namespace {

// Diagnostic lines are bounded like the communication log's; a longer text is cut.
constexpr size_t kLineLength = 2048;

void WriteFormatted(TLogFile& file, const char* format, va_list args) {
  char line[kLineLength];
  int n = std::vsnprintf(line, sizeof line, format, args);
  if (n < 0) return;
  size_t length = static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n) : sizeof line - 1;
  file.WriteLine(std::string_view(line, length));
}

void LogGated(const TLogObject& object, int32_t minimumLevel, const char* format, va_list args) {
  if (!object.LogFile() || object.LogLevel() < minimumLevel) return;
  WriteFormatted(*object.LogFile(), format, args);
}

}  // namespace

TLogManager& TLogManager::Instance() {
  static TLogManager manager;
  return manager;
}

void TLogManager::Snapshot(TRef<TLogFile>& file, int32_t& level) const {
  std::lock_guard<std::mutex> guard(lock_);
  file = file_;
  level = level_;
}

TRef<TLogFile> TLogManager::File() const {
  std::lock_guard<std::mutex> guard(lock_);
  return file_;
}

void TLogManager::Attach(TRef<TLogFile> file, int32_t level) {
  std::lock_guard<std::mutex> guard(lock_);
  file_ = std::move(file);
  level_ = level;
}

TLogObject::TLogObject(std::string_view name) : TObject(name) {
  TLogManager::Instance().Snapshot(logFile_, level_);
}

bool TLogObject::SetFriendlyName(std::string_view name) {
  try {
    friendlyName_.assign(name);
    return true;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  friendlyName_.clear();
  SetError(kErrOutOfMemory);
  return false;
}

void LogError(const TLogObject& object, const char* format, ...) {
  va_list args;
  va_start(args, format);
  LogGated(object, 1, format, args);
  va_end(args);
}

void LogDebug(const TLogObject& object, const char* format, ...) {
  va_list args;
  va_start(args, format);
  LogGated(object, 2, format, args);
  va_end(args);
}

void LogTrace(const TLogObject& object, const char* format, ...) {
  va_list args;
  va_start(args, format);
  LogGated(object, 3, format, args);
  va_end(args);
}

void LogProcessError(const char* format, ...) {
  TRef<TLogFile> file = TLogManager::Instance().File();
  if (!file) return;
  va_list args;
  va_start(args, format);
  WriteFormatted(*file, format, args);
  va_end(args);
}

}  // namespace zentrel
