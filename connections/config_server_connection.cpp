#include "connections/config_server_connection.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "connections/link_failure_texts.h"
#include "foundation/hex_text.h"
#include "foundation/wipe.h"

namespace zentrel {
namespace {

constexpr char kLoginReply[] = "$CONNECT:";
constexpr char kTrackerOnline[] = "$CONNECTED";
constexpr char kRelayEnded[] = "$DISCONNECTED";
constexpr char kServerError[] = "$ERROR:";
constexpr char kTrackerBytes[] = "$CANDATAANSWER:";
constexpr char kDataLine[] = "$CANDATA:";
// Echoes and notes of the server that carry nothing for us.
constexpr const char* kIgnoredWhileConnected[] = {"$SEND:", "$ANSWER:", "$CANDATA:"};
// What the traffic log shows instead of the tracker password.
constexpr char kPasswordMask[] = "****";
constexpr size_t kServerLineBytes = 4096 / 2;

bool StartsWith(const char* line, const char* prefix) {
  return std::strncmp(line, prefix, std::strlen(prefix)) == 0;
}

// An optional sign and the decimal digits up to the first other character; 0 when none. Wraps
// like the 32-bit field it lands in instead of overflowing.
int32_t ReadRelayNumber(const char* text) {
  bool negative = false;
  if (*text == '-' || *text == '+') negative = *text++ == '-';
  uint32_t value = 0;
  while (*text >= '0' && *text <= '9') value = value * 10u + static_cast<uint32_t>(*text++ - '0');
  return static_cast<int32_t>(negative ? 0u - value : value);
}

}  // namespace

CConfigServerConnection::CConfigServerConnection(std::string serverAddress, uint32_t trackerId,
                                                 std::string password, TRef<CLogger> trafficLog)
    : CConnectionBase(kConfigServer, std::move(serverAddress)),
      trafficLog_(std::move(trafficLog)),
      trackerId_(trackerId),
      password_(std::move(password)) {}

CConfigServerConnection::~CConfigServerConnection() {
  EndLink();
  // Do not leave the password behind in freed memory.
  WipeString(password_);
}

int CConfigServerConnection::Write(const uint8_t*, uint32_t, int& accepted) {
  // The server is reached only through Flush, one relay line per call.
  accepted = 0;
  return 0;
}

void CConfigServerConnection::SetNotify(EventHandle window, uint32_t message) {
  notifyWindow_ = window;
  notifyMessage_ = message;
}

int CConfigServerConnection::Open() {
  if (socket_.IsOpen()) return 0;  // already running: the state stays as it is
  // The login line must fit its 256 bytes whole, or the server would get it cut; and a password
  // with a line end or NUL in it would end the line early and send the rest as lines of its own.
  if (password_.size() > kControlLineSize - 27) return -1;
  if (password_.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) return -1;
  relayNumber_ = 0;
  WipeString(pending_);
  skipping_ = false;
  endReason_.clear();
  socket_.Buffer().Clear();
  rx_.Clear();
  int r = socket_.Connect(Target(), notifyWindow_, notifyMessage_,
                          kFdRead | kFdWrite | kFdConnect | kFdClose);
  state_ = r < 0 ? Closed : Connecting;
  return r;
}

void CConfigServerConnection::EndLink() {
  socket_.Close();
  WipeString(pending_);
  skipping_ = false;
  socket_.Buffer().Clear();
  state_ = Closed;
}

int CConfigServerConnection::Close(bool force) {
  if (!socket_.IsOpen()) {
    // A send that failed closed the socket without an event of its own; make sure the state
    // says so, or the caller would wait for a Closed that never comes.
    EndLink();
    return 0;
  }
  if (!force && (state_ == WaitingTracker || state_ == Connected)) {
    char line[kControlLineSize];
    int length = std::snprintf(line, sizeof line, "$DISCONNECT:%u\r\n",
                               static_cast<uint32_t>(relayNumber_));
    LogTraffic(false, std::string_view(line, static_cast<size_t>(length)));
    if (SendLine(line, static_cast<size_t>(length)) > 0) {
      state_ = Disconnecting;
    } else {
      EndLink();
    }
  } else if (!force && state_ == Disconnecting) {
    // The logout is out; the server's confirmation ends the link.
  } else {
    EndLink();
  }
  return 1;
}

int CConfigServerConnection::HandleEvent(uintptr_t param1, intptr_t param2, uint32_t& flags) {
  flags = 0;
  if (!socket_.IsOpen() || param1 != static_cast<uintptr_t>(socket_.Handle())) return 0;
  const bool loggingIn = state_ == LoggingIn;
  const uint32_t event = SelectEvent(static_cast<uint32_t>(param2));
  int r = socket_.HandleEvent(param2);

  if (event == kFdConnect && r == 1) {
    char line[kControlLineSize];
    int length = std::snprintf(line, sizeof line, "$CONNECT:%u,1,1,%s\r\n", trackerId_,
                               password_.c_str());
    if (trafficLog_) {
      char shown[kControlLineSize];
      int shownLength = std::snprintf(shown, sizeof shown, "$CONNECT:%u,1,1,%s\r\n", trackerId_,
                                      kPasswordMask);
      LogTraffic(false, std::string_view(shown, static_cast<size_t>(shownLength)));
    }
    r = SendLine(line, static_cast<size_t>(length));
    WipeMemory(line, sizeof line);
    if (r > 0) {
      state_ = LoggingIn;
      flags |= StateChanged;
    }
  } else if (event == kFdWrite && r == 0) {
    // The socket can take more: finish a line taken in part, then what was staged meanwhile.
    int s = SendPending();
    if (s < 0) {
      r = -1;
    } else if (s == 1 && StagedCount() > 0 && Flush() < 0) {
      r = -1;
    }
  } else if (event == kFdRead && r >= 0 &&
             (state_ == Disconnecting || state_ == LoggingIn || state_ == WaitingTracker ||
              state_ == Connected)) {
    r = ReadServerLines(flags);
  }

  if (!socket_.IsOpen()) {
    // A server that refuses a login answers by closing: say so, not just "the link closed".
    if (loggingIn && endReason_.empty()) endReason_ = link_text::kLoginClosed;
    EndLink();
    r = -1;
  }
  return r;
}

std::string CConfigServerConnection::FailureText() const {
  return endReason_.empty() ? socket_.LastErrorText() : endReason_;
}

int CConfigServerConnection::ReadServerLines(uint32_t& flags) {
  CRxBuffer& in = socket_.Buffer();
  int result = 0;
  bool consumed = false;
  int lineState = 0;

  if (skipping_) {
    // The rest of a line that did not fit: drop it up to its end. A "$" at the front is not a
    // rest but the start of the next line.
    const char* line = in.GetLine(lineState);
    if (lineState != 0 && line[0] == '$') {
      skipping_ = false;
    } else if (lineState == 2) {
      in.ConsumeLine();
      consumed = true;
      skipping_ = false;
    }
  }

  while (!skipping_) {
    const char* line = in.GetLine(lineState);
    if (lineState != 2) break;
    consumed = true;
    LogTraffic(true, line);
    bool ended = false;
    switch (state_) {
      case Disconnecting:
        ended = StartsWith(line, kRelayEnded);
        break;
      case LoggingIn:
        if (StartsWith(line, kLoginReply)) {
          relayNumber_ = ReadRelayNumber(line + std::strlen(kLoginReply));
          state_ = WaitingTracker;
          flags |= StateChanged;
          result = 1;
        } else if (StartsWith(line, kServerError)) {
          // Kept only to name the failure: a refused login would otherwise look like a silence.
          refusal_ = std::string(line + std::strlen(kServerError)).substr(0, 64);
        }
        break;
      case WaitingTracker:
        if (StartsWith(line, kTrackerOnline)) {
          state_ = Connected;
          flags |= StateChanged;
          result = 1;
        } else if (StartsWith(line, kRelayEnded)) {
          ended = true;
          endReason_ = link_text::kRelayEnded;
        }
        break;
      case Connected:
        if (StartsWith(line, kRelayEnded)) {
          ended = true;
          endReason_ = link_text::kRelayEnded;
        } else {
          HandleConnectedLine(line, result, flags);
        }
        break;
      default:
        break;
    }
    if (ended) {
      EndLink();
      return -1;
    }
    in.ConsumeLine();
  }

  if (consumed) {
    in.Restore();
    in.Compact();
  }
  if (in.FreeSpace() == 0) {
    // A line longer than the whole buffer can never be completed here and would stop reception
    // for good; drop what we hold and skip the rest of it.
    in.Clear();
    skipping_ = true;
  }
  return result;
}

void CConfigServerConnection::HandleConnectedLine(const char* line, int& result, uint32_t& flags) {
  for (const char* ignored : kIgnoredWhileConnected) {
    if (StartsWith(line, ignored)) return;
  }
  if (!StartsWith(line, kTrackerBytes)) return;
  const char* hex = line + std::strlen(kTrackerBytes);
  const size_t count = std::strlen(hex) / 2;  // an odd last digit is ignored
  if (count == 0) return;
  // A server line is at most a whole socket buffer, so its bytes fit in half of one.
  uint8_t bytes[kServerLineBytes];
  size_t n = 0;
  for (; n < count && n < sizeof bytes; ++n) bytes[n] = HexPairByte(hex[2 * n], hex[2 * n + 1]);
  rx_.Append(static_cast<uint32_t>(n), bytes);  // what does not fit is dropped
  int lineState = 0;
  rx_.GetLine(lineState);
  rx_.Restore();
  if (lineState == 2) {
    result = 1;
    flags |= RxData;
  }
}

int CConfigServerConnection::Flush() {
  if (StagedCount() == 0) return 0;
  if (!pending_.empty()) {
    int s = SendPending();
    if (s < 0) {
      EndLink();
      return -1;
    }
    if (s == 0) return 0;  // the previous line is still going out; these bytes wait
  }
  const uint8_t* staged = StagedBytes();
  const int32_t count = StagedCount();
  size_t length = std::strlen(kDataLine);
  std::memcpy(output_, kDataLine, length);
  for (int32_t i = 0; i < count; ++i) {
    output_[length++] = HexDigit(staged[i] >> 4);
    output_[length++] = HexDigit(staged[i]);
  }
  output_[length++] = '\r';
  output_[length++] = '\n';
  output_[length] = '\0';
  outputLength_ = static_cast<int32_t>(length);
  if (trafficLog_ && relayLogFilter_) {
    std::string shown = relayLogFilter_(std::string_view(reinterpret_cast<const char*>(staged), count));
    std::string line = kDataLine;
    AppendHex(line, shown);
    LogTraffic(false, line + "\r\n");
  } else {
    LogTraffic(false, std::string_view(output_, length));
  }
  if (SendLine(output_, length) < 0) {
    // The socket closed itself and no event will say so: the link is over now.
    EndLink();
    return -1;
  }
  ClearStaged();
  return 1;
}

int CConfigServerConnection::SendLine(const char* line, size_t length) {
  if (!socket_.IsOpen()) return -1;
  if (!pending_.empty()) {
    AppendWiped(pending_, std::string_view(line, length));
    return SendPending() < 0 ? -1 : 1;
  }
  size_t sent = 0;
  if (socket_.Send(line, length, sent) < 0) return -1;
  // Send asked the loop for a write notice when it took less than all.
  // The rest may hold the login's password: kept where it is wiped when sent or dropped.
  if (sent < length) AppendWiped(pending_, std::string_view(line + sent, length - sent));
  return 1;
}

int CConfigServerConnection::SendPending() {
  if (pending_.empty()) return 1;
  size_t sent = 0;
  if (socket_.Send(pending_.data(), pending_.size(), sent) < 0) {
    WipeString(pending_);
    return -1;
  }
  EraseFrontWiped(pending_, sent);
  return pending_.empty() ? 1 : 0;
}

void CConfigServerConnection::LogTraffic(bool received, std::string_view text) {
  if (trafficLog_) trafficLog_->WriteTraffic(received, text);
}

}  // namespace zentrel
