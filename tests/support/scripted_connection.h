#pragma once
// CScriptedConnection: an in-memory connection for tests. The test feeds "received" bytes in and
// reads back what the processor wrote. Like a real connection it reports through the message
// loop: feeding posts one notification to the notify window (only when none is waiting), and the
// bytes reach the receive line buffer inside HandleEvent on the loop's thread. Bytes fed before
// the loop runs arrive together, as one reception; run the loop between feeds to split them.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "connections/connection_base.h"
#include "connections/line_buffer.h"
#include "foundation/message_loop.h"

namespace zentrel::testing {

class CScriptedConnection : public CConnectionBase {
public:
  explicit CScriptedConnection(Type type = kSerial, std::string target = "scripted")
      : CConnectionBase(type, std::move(target)), key_(NextKey()) {}

  // --- Test side ---

  // Bytes "received" from the tracker.
  void Feed(std::string_view bytes) {
    inbound_.append(bytes);
    Raise(RxData);
  }
  void FeedLine(std::string_view line) {
    std::string text(line);
    text += "\r\n";
    Feed(text);
  }
  // The link changes state by itself (login step, port ready, ...).
  void ChangeState(int state) {
    state_ = state;
    Raise(StateChanged);
  }
  // The transport fails: the next HandleEvent reports -1 and the connection is closed.
  void Fail() {
    failed_ = true;
    state_ = Closed;
    Raise(StateChanged);
  }
  // With this set, Close leaves the connection Disconnecting until ConfirmClose, as a server
  // connection does while its logout is confirmed.
  void SetSlowClose(bool on) { slowClose_ = on; }
  void ConfirmClose() { Fail(); }
  void SetOpenResult(int result) { openResult_ = result; }

  // Everything the processor pushed out with Flush, in order.
  const std::string& Written() const { return written_; }
  std::string TakeWritten() { return std::exchange(written_, std::string()); }
  std::string Staged() const {
    return std::string(reinterpret_cast<const char*>(StagedBytes()), static_cast<size_t>(StagedCount()));
  }
  int OpenCalls() const { return openCalls_; }
  int CloseCalls() const { return closeCalls_; }
  uintptr_t Key() const { return key_; }
  EventHandle NotifyWindow() const { return notifyWindow_; }

  // --- CConnectionBase ---

  int Write(const uint8_t* data, uint32_t length, int& accepted) override {
    accepted = 0;
    if (length == 0) return 0;
    written_.append(reinterpret_cast<const char*>(data), length);
    accepted = static_cast<int>(length);
    return 1;
  }
  void SetNotify(EventHandle window, uint32_t message) override {
    notifyWindow_ = window;
    notifyMessage_ = message;
  }
  int GetState() override { return state_; }
  int Open() override {
    ++openCalls_;
    if (state_ != Closed) return 0;
    if (openResult_ < 1) return openResult_;
    state_ = Connected;
    Raise(StateChanged);
    return openResult_;
  }
  int Close(bool /*force*/) override {
    ++closeCalls_;
    if (state_ == Closed) return 0;
    state_ = slowClose_ ? Disconnecting : Closed;
    return 1;
  }
  CRxBuffer& GetRxBuffer() override { return rx_; }
  int HandleEvent(uintptr_t param1, intptr_t /*param2*/, uint32_t& flags) override {
    flags = 0;
    if (param1 != key_) return 0;
    uint32_t bits = std::exchange(pendingBits_, 0u);
    if (failed_) {
      failed_ = false;
      return -1;
    }
    if (bits & RxData) {
      uint32_t take = std::min<uint32_t>(rx_.FreeSpace(), static_cast<uint32_t>(inbound_.size()));
      if (take > 0) {
        rx_.Append(take, inbound_.data());
        inbound_.erase(0, take);
        flags |= RxData;
      }
      // What did not fit comes with the next notification, once the processor made room.
      if (!inbound_.empty() && take > 0) Raise(RxData);
    }
    if (bits & StateChanged) flags |= StateChanged;
    return flags ? 1 : 0;
  }

private:
  static uintptr_t NextKey() {
    static uintptr_t next = 0x5C000;
    return ++next;
  }
  void Raise(uint32_t bit) {
    bool post = pendingBits_ == 0;
    pendingBits_ |= bit;
    if (post && notifyWindow_) {
      TMessageLoop::Current().PostMessage(notifyWindow_, notifyMessage_, key_, 0);
    }
  }

  uintptr_t key_;
  CRxBuffer rx_;
  std::string inbound_;
  std::string written_;
  uint32_t pendingBits_ = 0;
  int state_ = Closed;
  int openResult_ = 1;
  bool failed_ = false;
  bool slowClose_ = false;
  int openCalls_ = 0;
  int closeCalls_ = 0;
};

}  // namespace zentrel::testing
