#pragma once
// A bare line-level client for the simulator tests: it takes a connection's notifications on the
// loop, moves received lines out of the line buffer, follows a "$FRD:" raw block up to "$EOF",
// and sends command lines. Just enough of a command processor to see what the devices say.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "connections/connection_base.h"
#include "connections/line_buffer.h"
#include "foundation/message_loop.h"
#include "simulator/sim_text.h"

namespace zentrel::simtest {

class TestClient : public IEventTarget {
public:
  TestClient(TMessageLoop& loop, CConnectionBase& conn) : loop_(loop), conn_(conn) {
    window_ = loop.CreateEventWindow(this);
    conn.SetNotify(window_, kMsg);
  }
  ~TestClient() override { loop_.DestroyEventWindow(window_); }

  static constexpr uint32_t kMsg = 0xC7F0;

  // How to run the loop while waiting; the loop's own RunUntil unless the test serves more fds.
  using Runner = std::function<bool(const std::function<bool()>&, int64_t)>;
  void SetRunner(Runner run) { run_ = std::move(run); }

  void OnMessage(uint32_t msg, uintptr_t w, intptr_t l) override {
    if (msg != kMsg) return;
    uint32_t flags = 0;
    int r = conn_.HandleEvent(w, l, flags);
    if (r < 0) {
      failed = true;
      conn_.Close(true);
      return;
    }
    if (flags & CConnectionBase::StateChanged) states.push_back(conn_.GetState());
    if (flags & CConnectionBase::RxData) Read();
  }
  void OnTimerExpired(uint32_t) override {}

  void Send(std::string_view text) {
    conn_.Append(static_cast<uint32_t>(text.size()), text.data());
    conn_.Flush();
  }

  // Runs the loop until a line beginning with prefix arrived after line index `from`.
  bool WaitFor(std::string_view prefix, int64_t ms = 120000, size_t* at = nullptr) {
    size_t from = scanned_;
    bool ok = Run([&] { return Find(prefix, from) >= 0; }, ms);
    if (ok) {
      scanned_ = static_cast<size_t>(Find(prefix, from)) + 1;
      if (at) *at = scanned_ - 1;
    }
    return ok;
  }
  // Sends a command and waits for its completion ("$OK", "$ERR:" or "+RESP:"); returns the lines
  // that came with it, completion last.
  std::vector<std::string> Command(std::string_view text, int64_t ms = 60000) {
    size_t from = lines.size();
    Send(text);
    Run([&] { return Completed(from) >= 0; }, ms);
    int end = Completed(from);
    std::vector<std::string> out;
    if (end < 0) return out;
    for (size_t i = from; i <= static_cast<size_t>(end); ++i) out.push_back(lines[i]);
    scanned_ = std::max(scanned_, static_cast<size_t>(end) + 1);
    return out;
  }
  int Find(std::string_view prefix, size_t from = 0) const {
    for (size_t i = from; i < lines.size(); ++i) {
      if (lines[i].compare(0, prefix.size(), prefix) == 0) return static_cast<int>(i);
    }
    return -1;
  }
  // Bytes of the sensor carried in notifications since line `from`, in order.
  std::string SensorBytes(size_t from = 0) const {
    std::string out;
    for (size_t i = from; i < lines.size(); ++i) {
      const std::string& l = lines[i];
      std::string hex;
      if (l.rfind("$BT<GATCN:", 0) == 0) {
        size_t q = l.rfind(",\"");
        hex = l.substr(q + 2, l.size() - q - 3);
      } else if (l.rfind("$BT<CN:", 0) == 0) {
        hex = l.substr(l.rfind(',') + 1);
      } else if (l.rfind("$BF<", 0) == 0) {
        std::string text = l.substr(4, l.find('@') - 4);
        for (char& c : text) if (c == '\x7F') c = '\r';
        out += text;
        continue;
      } else {
        continue;
      }
      auto bytes = SimHexDecode(hex);
      EXPECT_TRUE(bytes.has_value()) << l;
      if (bytes) out += *bytes;
    }
    return out;
  }

  std::vector<std::string> lines;
  std::vector<bool> cut;        // per line: ended by a "$" instead of CR/LF
  std::vector<int> states;      // connection state after each StateChanged
  std::string raw;              // bytes of the last raw block
  bool rawDone = false;         // "$EOF" seen
  bool failed = false;          // HandleEvent reported the link lost

  bool Run(const std::function<bool()>& pred, int64_t ms) {
    return run_ ? run_(pred, ms) : loop_.RunUntil(pred, ms);
  }

private:
  int Completed(size_t from) const {
    for (size_t i = from; i < lines.size(); ++i) {
      const std::string& l = lines[i];
      if (l == "$OK" || l.rfind("$ERR:", 0) == 0 || l.rfind("+RESP:", 0) == 0 || l.rfind("$EOF", 0) == 0) {
        return static_cast<int>(i);
      }
    }
    return -1;
  }

  void Read() {
    CRxBuffer& rx = conn_.GetRxBuffer();
    for (;;) {
      if (rawMode_) {
        std::string_view rest(rx.ReadPtr(), rx.Length() - rx.ReadPos());
        size_t eof = rest.find("$EOF");
        size_t take = eof != std::string_view::npos ? eof : (rest.size() >= 3 ? rest.size() - 3 : 0);
        // The last three bytes may be the start of "$EOF": they wait for more.
        raw.append(rest.substr(0, take));
        rx.ConsumeTo(rx.ReadPtr() + take);
        if (eof == std::string_view::npos) break;
        rawMode_ = false;
        rawDone = true;
        continue;  // "$EOF" is read as a line
      }
      int result = 0;
      const char* line = rx.GetLine(result);
      if (result != 2) break;
      std::string text(line);
      bool wasCut = rx.LineCut();
      rx.ConsumeLine();
      lines.push_back(text);
      cut.push_back(wasCut);
      if (text.rfind("$FRD:", 0) == 0) {
        rawMode_ = true;
        raw.clear();
        rawDone = false;
      }
    }
    rx.Compact();
  }

  TMessageLoop& loop_;
  CConnectionBase& conn_;
  EventHandle window_ = 0;
  size_t scanned_ = 0;
  Runner run_;
  bool rawMode_ = false;
};

}  // namespace zentrel::simtest
