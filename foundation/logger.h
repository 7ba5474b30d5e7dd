#pragma once
// CLogger: the communication log. One UTF-16LE file (no byte-order mark) per connect request,
// "<data folder>/Logs/<yyyymmdd>/<hhmmssmmm>.txt", one time-stamped line per write, flushed per
// line. Shared by counted reference between the processor, the state machine and a
// configuration-server connection; the last release closes the file.
#include <cstdarg>
#include <string_view>

#include "foundation/ref_count.h"

namespace zentrel {

class CLogger : public CRefCount {
public:
  // Creates the folders as needed; an empty reference when a folder cannot be created. A file
  // that cannot be opened gives a logger whose writes do nothing.
  static TRef<CLogger> CreateCommLog(std::string_view dateText, std::string_view timeText);
  // "Logs/<date>/<time>.txt" for the current local time, as a connect request names its log.
  static TRef<CLogger> CreateCommLogNow();

  ~CLogger() override;

  // One line: time stamp, the formatted UTF-8 text, line end.
  void WriteText(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // One protocol line: time stamp, "Rx" or "Tx", ";", the 8-bit text with each byte widened to
  // the character of the same value.
  void WriteTraffic(bool received, std::string_view text);

  bool IsOpen() const { return fd_ >= 0; }
  const std::string& Path() const { return path_; }

private:
  explicit CLogger(std::string path);
  void WriteLine(const char16_t* text, size_t count);

  std::string path_;
  int fd_ = -1;
};

}  // namespace zentrel
