#include "connections/socket.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "connections/socket_error.h"
#include "connections/socket_platform.h"

namespace zentrel {
namespace {

constexpr size_t kMaxAddressText = 64;

}  // namespace

CNBSocket::CNBSocket() : TFriendlyLogObject("CNBSocket") {}

CNBSocket::~CNBSocket() { Close(); }

void CNBSocket::LogSocketError(const char* operation, int error) {
  lastError_ = error;
  lastOperation_ = operation;
  LogError(*this, "%s", FormatSocketError(operation, error).c_str());
}

std::string CNBSocket::LastErrorText() const {
  if (lastError_ == 0) return {};
  const std::string words = SocketErrorWords(lastError_);
  // The notice names ("FD_CONNECT") read as the plain operation ("connect").
  std::string operation = lastOperation_;
  if (operation.rfind("FD_", 0) == 0) operation.erase(0, 3);
  for (char& c : operation) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return operation + ": " + words;
}

void CNBSocket::Close() {
  if (fd_ >= 0) {
    int fd = fd_;
    fd_ = -1;  // the handle field is cleared before the handle is closed
    if (loop_) loop_->SelectSocket(fd, 0, 0, 0);
    platform::CloseSocket(fd);
  }
  connected_ = false;
  connectReported_ = false;
}

int CNBSocket::ResolveAddress(std::string_view text, sockaddr_in& address) {
  std::memset(&address, 0, sizeof address);
  address.sin_family = AF_INET;
  if (text.size() >= kMaxAddressText) return -1;
  std::string copy(text);
  size_t colon = copy.find(':');
  if (colon == std::string::npos) return -1;
  int port = 0;
  if (std::sscanf(copy.c_str() + colon + 1, "%d", &port) != 1) return -1;
  address.sin_port = htons(static_cast<uint16_t>(port & 0xFFFF));
  std::string host = copy.substr(0, colon);
  if (host.empty()) {
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    return 1;
  }
  if (int rc = platform::LookUpHost(host, address.sin_addr)) {
    LogSocketError("getaddrinfo", rc);
    return -1;
  }
  return 1;
}

int CNBSocket::AsyncSelect(EventHandle window, uint32_t message, uint32_t events) {
  if (fd_ < 0) return -1;
  if (!loop_) loop_ = &TMessageLoop::Current();
  if (!loop_->SelectSocket(fd_, window, message, events)) {
    // The loop refuses a watch only for a window it does not know.
    LogSocketError("SelectSocket", platform::InvalidArgument());
    return -1;
  }
  return 1;
}

int CNBSocket::SetLinger() {
  if (fd_ < 0) return -1;
  linger value{};
  value.l_onoff = 1;
  value.l_linger = 0;
  if (setsockopt(fd_, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&value), sizeof value) != 0) {
    LogSocketError("setsockopt", platform::LastSocketError());
    return -1;
  }
  return 1;
}

int CNBSocket::Receive(uint8_t* buffer, size_t size, size_t& received) {
  received = 0;
  if (fd_ < 0) return -1;
  if (!buffer || size == 0) return 0;
  long n = platform::ReceiveSome(fd_, buffer, size);
  if (n > 0) {
    received = static_cast<size_t>(n);
    return 1;
  }
  if (n == 0) {
    Close();
    return -1;
  }
  int error = platform::LastSocketError();
  if (platform::WouldBlock(error)) return 0;
  LogSocketError("recv", error);
  Close();
  return -1;
}

int CNBSocket::Send(const void* data, size_t length, size_t& sent) {
  sent = 0;
  if (fd_ < 0) return -1;
  if (!data || length == 0) return 0;
  long n = platform::SendSome(fd_, data, length);
  if (n >= 0) {
    sent = static_cast<size_t>(n);
    if (sent < length && loop_) loop_->RearmWrite(fd_);
    return 1;
  }
  int error = platform::LastSocketError();
  if (platform::WouldBlock(error)) {
    if (loop_) loop_->RearmWrite(fd_);
    return 0;
  }
  LogSocketError("send", error);
  Close();
  return -1;
}

int CNBConnectionSocketBase::OnSocketEvent(uint32_t event, int error, uint8_t* buffer, size_t size,
                                           size_t& received) {
  received = 0;
  LogTrace(*this, "OnSocketEvent (x%08X,%d,%d)", static_cast<unsigned>(fd_), static_cast<int>(event),
               error);
  if (fd_ < 0) return -1;
  switch (event) {
    case kFdRead:
      if (error == 0) return Receive(buffer, size, received);
      LogSocketError("FD_READ", error);
      Close();
      return -1;
    case kFdWrite:
      if (error == 0) return 0;
      LogSocketError("FD_WRITE", error);
      Close();
      return -1;
    case kFdClose:
      // An aborted connection is the normal end of a link we reset ourselves.
      if (error != 0 && !platform::IsConnectionAborted(error)) LogSocketError("FD_CLOSE", error);
      Close();
      return -1;
    default: {
      LogError(*this, "Unknown Event(%d)", static_cast<int>(event));
      return 0;
    }
  }
}

int CNBClientSocketBase::Connect(std::string_view address, EventHandle window, uint32_t message,
                                 uint32_t events) {
  if (fd_ >= 0) return 0;
  if (address.empty()) return -1;
  if (ResolveAddress(address, address_) < 0) return -1;
  int openError = 0;
  int fd = platform::OpenStreamSocket(openError);
  if (fd < 0) {
    LogSocketError("socket", openError);
    return -1;
  }
  fd_ = fd;
  connected_ = false;
  connectReported_ = false;
  loop_ = &TMessageLoop::Current();  // the loop that will watch this socket until it closes
  if (AsyncSelect(window, message, events) < 0) {
    Close();
    return -1;
  }
  if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address_), sizeof address_) == 0) {
    connected_ = true;
    if (SetLinger() < 0) {
      Close();
      return -1;
    }
    return 1;
  }
  int error = platform::LastSocketError();
  if (platform::ConnectPending(error)) return 1;
  LogSocketError("connect", error);
  Close();
  return -1;
}

int CNBClientSocketBase::OnSocketEvent(uint32_t event, int error, uint8_t* buffer, size_t size,
                                       size_t& received) {
  if (event != kFdConnect) {
    return CNBConnectionSocketBase::OnSocketEvent(event, error, buffer, size, received);
  }
  received = 0;
  LogTrace(*this, "OnSocketEvent (x%08X,%d,%d)", static_cast<unsigned>(fd_), static_cast<int>(event),
               error);
  if (error != 0) {
    LogSocketError("FD_CONNECT", error);
    Close();
    return -1;
  }
  if (connectReported_) return 0;
  if (!connected_) {
    if (SetLinger() < 0) {
      Close();
      return -1;
    }
    connected_ = true;
  }
  connectReported_ = true;
  return 1;
}

}  // namespace zentrel
