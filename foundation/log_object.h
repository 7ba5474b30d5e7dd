#pragma once
// Log objects: every foundation class reports its steps and failures through LogError, LogDebug
// and LogTrace. The calls are gated by a per-object level and write to a process-wide log file
// held by the log manager. The program never attaches such a file, so in normal use every call
// returns at once; the user's log is the communication log (CLogger). The texts passed still
// document each failure where it happens.
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "foundation/object.h"
#include "foundation/ref_count.h"

namespace zentrel {

// Where diagnostic lines would go. Only a test ever attaches one.
class TLogFile : public TObject {
public:
  using TObject::TObject;
  virtual void WriteLine(std::string_view line) = 0;
};

// The process-wide holder of the diagnostic log file and level. Log objects copy both when they
// are made; the lock guards them against a log object built on another thread.
class TLogManager {
public:
  static TLogManager& Instance();

  // Copies the file reference and level under the lock.
  void Snapshot(TRef<TLogFile>& file, int32_t& level) const;
  TRef<TLogFile> File() const;

  // Attaches a file and level for log objects made afterwards; an empty reference and 0 detach.
  // The program does not call this; it exists so the gates can be exercised.
  void Attach(TRef<TLogFile> file, int32_t level);

private:
  TLogManager() = default;
  mutable std::mutex lock_;
  TRef<TLogFile> file_;
  int32_t level_ = 0;
};

class TLogObject : public TObject {
public:
  explicit TLogObject(std::string_view name = {});

  const TRef<TLogFile>& LogFile() const { return logFile_; }
  int32_t LogLevel() const { return level_; }
  // Set by classes that name their instances (a serial port takes its port name).
  const std::string& FriendlyName() const { return friendlyName_; }
  bool SetFriendlyName(std::string_view name);

private:
  TRef<TLogFile> logFile_;
  int32_t level_ = 0;
  std::string friendlyName_;
};

// The log object the socket, handle and thread classes derive from, and the short-lived error
// sink that helper functions fill (CreateDirectories).
class TFriendlyLogObject : public TLogObject {
public:
  using TLogObject::TLogObject;
};

// Write one line when the object has a log file and its level is at least 1, 2 or 3.
void LogError(const TLogObject& object, const char* format, ...) __attribute__((format(printf, 2, 3)));
void LogDebug(const TLogObject& object, const char* format, ...) __attribute__((format(printf, 2, 3)));
void LogTrace(const TLogObject& object, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Writes one line when the log manager has a file, whatever the level.
void LogProcessError(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace zentrel
