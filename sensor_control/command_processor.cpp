#include "sensor_control/command_processor.h"

#include <cstring>

namespace zentrel {
namespace {

// The processor's own completion patterns.
constexpr AnswerPattern kOkPattern{"$OK", ",", 0, 16, true};
constexpr AnswerPattern kErrPattern{"$ERR:", ",", 1, 16, true};
constexpr AnswerPattern kOpenPattern{"$OPEN", ",", 0, 48, true};
constexpr AnswerPattern kRespPattern{"+RESP:", ",", 1, 48, true};

constexpr char kEof[] = "$EOF";
constexpr uint32_t kEofLength = 4;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

uint32_t Unread(const CRxBuffer& rx) { return rx.Length() - rx.ReadPos(); }

// Status words of a "+RESP:" line; anything else is data and counts as success.
bool RespStatus(const char* status, int32_t& result) {
  struct Word {
    const char* text;
    int32_t result;
  };
  static constexpr Word kWords[] = {
      {"OK", kResultOk},
      {"UNKNOWN COMMAND", kResultUnknownCommand},
      {"INVALID REQUEST", kResultInvalidRequest},
      {"ERROR PERMISION", kResultPermission},
  };
  for (const Word& w : kWords) {
    if (std::strcmp(status, w.text) == 0) {
      result = w.result;
      return true;
    }
  }
  result = kResultOk;
  return false;
}

}  // namespace

CCommandProcessorBase::~CCommandProcessorBase() { Shutdown(); }

int CCommandProcessorBase::AttachConnection(const TRef<CConnectionBase>& connection) {
  if (connection_) return 0;
  if (!connection) return -1;
  connection_ = connection;
  connection_->SetNotify(Window(), EventMessage());
  int r = connection_->Open();
  if (r < 1) connection_.Reset();
  return r;
}

int CCommandProcessorBase::SendRequest(std::string_view text, const CommandRequest& request) {
  if (!connection_) return -1;
  if (trafficLog_) WriteTraffic(false, TrafficText(text));
  connection_->Append(static_cast<uint32_t>(text.size()), text.data());

  CommandRequest queued = request;
  if (queued.timeoutMs <= 0 && queued.deadline != kNoDeadline) {
    queued.timeoutMs = queued.deadline - NowMs();
  }
  if (connection_->ConnectionType() == CConnectionBase::kConfigServer && queued.deadline != kNoDeadline) {
    queued.deadline += kServerExtraMs;
  }
  pending_.push_back(queued);
  if (pending_.size() == 1) SetTimerAt(kDeadlineTimer, queued.deadline);
  return 1;
}

int CCommandProcessorBase::FlushOutput() { return connection_ ? connection_->Flush() : -1; }

void CCommandProcessorBase::RearmDeadline() {
  if (pending_.empty()) {
    KillTimer(kDeadlineTimer);
  } else {
    SetTimerAt(kDeadlineTimer, pending_.front().deadline);
  }
}

void CCommandProcessorBase::RenewOldestDeadline() {
  if (pending_.empty()) return;
  CommandRequest& oldest = pending_.front();
  int64_t extra = connection_ && connection_->ConnectionType() == CConnectionBase::kConfigServer ? kServerExtraMs : 0;
  oldest.deadline = NowMs() + oldest.timeoutMs + extra;
  RearmDeadline();
}

void CCommandProcessorBase::ClearLists() {
  pending_.clear();
  completed_.clear();
  // A raw block belongs to the oldest command: once that is gone, what follows is lines again.
  rawMode_ = false;
}

void CCommandProcessorBase::OnEvent(uintptr_t wParam, intptr_t lParam) {
  if (!connection_) return;
  TRef<CConnectionBase> hold = connection_;  // a handler may detach it while we are inside
  uint32_t flags = 0;
  int r = hold->HandleEvent(wParam, lParam, flags);
  if (r < 0) {
    Disconnect(true);
    return;
  }
  if (flags & CConnectionBase::StateChanged) Notify(ConnectionChanged, 0);
  if (flags & CConnectionBase::RxData) ReceiveLines();
}

void CCommandProcessorBase::OnTimer(uint32_t timerId) {
  switch (timerId) {
    case kDeadlineTimer:
      if (pending_.empty() && completed_.empty()) return;
      // The oldest command decides for the whole batch: the younger ones go with it.
      while (!pending_.empty()) {
        CommandRequest request = pending_.front();
        pending_.pop_front();
        request.result = kResultTimeout;
        completed_.push_back(request);
      }
      rawMode_ = false;  // the block's command is gone; never wait for its "$EOF" again
      RearmDeadline();
      OnCompleted(true);
      break;
    case kReleaseTimer:
      retired_.Reset();
      break;
    case kStepTimer:
      Notify(StepTimer, 0);
      break;
    default:
      break;
  }
}

void CCommandProcessorBase::OnCompleted(bool timedOut) {
  uint32_t bits = 0;
  for (const CommandRequest& request : completed_) {
    bits |= 1u << (static_cast<uint32_t>(request.result) % 32);
  }
  if (timedOut) {
    Notify(TimedOut, 0);
  } else if (bits == 1) {
    Notify(AllAnswered, 1);
  } else {
    Notify(SomeFailed, bits);
  }
  completed_.clear();
}

void CCommandProcessorBase::CompleteOldest(int32_t result) {
  if (pending_.empty()) return;
  CommandRequest request = pending_.front();
  pending_.pop_front();
  request.result = result;
  completed_.push_back(request);
  // A block belongs to the command that opened it. A "+RESP:" that carries data both opens and
  // completes: left on, raw mode would swallow every later line with no deadline to end it.
  rawMode_ = false;
  if (!pending_.empty()) {
    RearmDeadline();
  } else {
    OnCompleted(false);
  }
}

void CCommandProcessorBase::Disconnect(bool force) {
  ClearLists();
  KillTimer(kDeadlineTimer);
  if (!connection_) return;
  connection_->Close(force);
  // A graceful close still running: its end comes back through OnEvent and ends up here again.
  if (connection_->GetState() != CConnectionBase::Closed) return;
  Detach();
  ClearLists();
  RearmDeadline();
  Notify(LinkLost, 0);
}

void CCommandProcessorBase::Detach() {
  rawMode_ = false;  // a new connection's traffic must never land in an old block
  if (!connection_) return;
  // Kept alive a little longer: we may be inside one of its own calls right now.
  retired_ = std::move(connection_);
  connection_.Reset();
  retired_->Close(true);
  SetTimer(kReleaseTimer, kReleaseDelayMs);
  if (trafficLog_) trafficLog_->WriteText("DisConnected");
}

void CCommandProcessorBase::Reset() {
  Detach();
  trafficLog_.Reset();
  exchangeLog_.Reset();
  ClearLists();
  KillTimer(kDeadlineTimer);
}

void CCommandProcessorBase::Shutdown() {
  Detach();
  KillTimer(kReleaseTimer);
  retired_.Reset();
  trafficLog_.Reset();
  exchangeLog_.Reset();
  ClearLists();
  DestroyEventWindow();
}

void CCommandProcessorBase::ProcessLine(CRxBuffer& rx) {
  int got = 0;
  const char* text = rx.GetLine(got);
  const bool cut = rx.LineCut();
  // Match() puts the terminator back, so keep the line's extent for the log now.
  const std::string_view line(text, std::strlen(text));
  const char first = line.empty() ? '\0' : line.front();
  const uint32_t unreadBefore = Unread(rx);
  bool tryUrc = false;

  if (first == '$') {
    WriteTraffic(true, line);
    if (pending_.empty()) {
      tryUrc = true;
    } else if (rx.Match(kErrPattern) == 1) {
      CompleteOldest(rx.GetInt(0));
    } else if (rx.Match(kOkPattern) == 1 || rx.Match(kOpenPattern) == 1) {
      CompleteOldest(kResultOk);
    } else {
      const AnswerPattern* pattern = pending_.front().answerPattern;
      if (pattern && rx.Match(*pattern) == 1) {
        OnAnswer(pending_.front().commandId);
      } else {
        tryUrc = true;
      }
    }
  } else if (first == '+') {
    WriteTraffic(true, line);
    if (!pending_.empty()) {
      if (rx.Match(kRespPattern) == 1) {
        int32_t result = kResultOk;
        if (!RespStatus(rx.GetText(1), result)) OnAnswer(pending_.front().commandId);
        CompleteOldest(result);
      } else {
        const AnswerPattern* pattern = pending_.front().answerPattern;
        if (pattern && rx.Match(*pattern) == 1) OnAnswer(pending_.front().commandId);
      }
    }
  } else if (IsDigit(first)) {
    // Numeric lines are the tracker's own chatter: neither logged nor matched.
  } else {
    WriteTraffic(true, line);
    if (!pending_.empty()) {
      const AnswerPattern* pattern = pending_.front().answerPattern;
      if (pattern && rx.Match(*pattern) == 1) OnAnswer(pending_.front().commandId);
    }
  }

  if (tryUrc) {
    for (const auto& [key, handler] : urcHandlers_) {
      if (handler.pattern && rx.Match(*handler.pattern) == 1) {
        OnUrc(handler.urcId);
        break;
      }
    }
  }

  // A handler that read further lines itself has moved the read position: nothing to consume.
  if (Unread(rx) != unreadBefore) return;
  if (cut) {
    WriteTraffic(true, "Bad line");
    Notify(BadLine, 0);
  }
  rx.ConsumeLine();
}

bool CCommandProcessorBase::ScanRawBlock(CRxBuffer& rx) {
  rx.Restore();
  if (rawStart_ && Unread(rx) > 0) {
    rawStart_ = false;
    if (*rx.ReadPtr() == '\n') rx.ConsumeTo(rx.ReadPtr() + 1);
  }
  const uint32_t start = rx.ReadPos();
  const uint32_t count = Unread(rx);
  const char* bytes = rx.ReadPtr();

  // Everything before the first "$EOF" is data. A "$" too close to the end to tell stays in the
  // buffer until more bytes arrive.
  uint32_t pass = count;
  bool found = false;
  for (uint32_t pos = 0; pos < count;) {
    const void* hit = std::memchr(bytes + pos, '$', count - pos);
    if (!hit) break;
    uint32_t at = static_cast<uint32_t>(static_cast<const char*>(hit) - bytes);
    if (count - at < kEofLength) {
      pass = at;
      break;
    }
    if (std::memcmp(bytes + at, kEof, kEofLength) == 0) {
      pass = at;
      found = true;
      break;
    }
    pos = at + 1;
  }

  // Data still flows: the block's deadline counts from now.
  if (count > 0) RenewOldestDeadline();

  if (pass > 0) {
    if (!pending_.empty()) {
      OnRawData(pending_.front().commandId, reinterpret_cast<const uint8_t*>(bytes), pass);
    }
    if (rx.ReadPos() == start) rx.ConsumeTo(rx.Text() + start + pass);
  }
  if (!found) return false;
  if (rx.ReadPos() != start + pass) return false;  // a handler took the bytes away meanwhile

  WriteTraffic(true, kEof);
  rawMode_ = false;
  rx.ConsumeTo(rx.Text() + start + pass + kEofLength);
  CompleteOldest(kResultOk);
  return true;
}

void CCommandProcessorBase::ReceiveLines() {
  for (;;) {
    if (!connection_) return;
    TRef<CConnectionBase> hold = connection_;  // keeps the buffer alive while handlers run
    CRxBuffer& rx = hold->GetRxBuffer();

    while (!rawMode_ && connection_.Get() == hold.Get()) {
      int got = 0;
      rx.GetLine(got);
      if (got != 2) break;
      ProcessLine(rx);
    }
    if (connection_.Get() != hold.Get()) return;  // a handler dropped the connection
    rx.Compact();
    if (!rawMode_) return;

    ScanRawBlock(rx);
    if (connection_.Get() != hold.Get()) return;
    rx.Compact();
    if (rawMode_) return;  // wait for more of the block
    // The block ended: lines behind "$EOF" are handled in this same pass.
  }
}

}  // namespace zentrel
