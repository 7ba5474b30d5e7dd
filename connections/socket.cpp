#include "connections/socket.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "connections/link_failure_texts.h"
#include "connections/socket_error.h"
#include "connections/socket_platform.h"

namespace zentrel {
namespace {

constexpr size_t kMaxAddressText = 64;

std::mutex g_resolverMutex;
HostResolver& Resolver() {
  static HostResolver resolver;
  return resolver;
}

// The resolver in force now; a look-up keeps the one it started with.
HostResolver CurrentResolver() {
  std::lock_guard lock(g_resolverMutex);
  if (Resolver()) return Resolver();
  return [](const std::string& host, in_addr& address) { return platform::LookUpHost(host, address); };
}

}  // namespace

void SetHostResolver(HostResolver resolver) {
  std::lock_guard lock(g_resolverMutex);
  Resolver() = std::move(resolver);
}

CNBSocket::CNBSocket() : TFriendlyLogObject("CNBSocket") {}

CNBSocket::~CNBSocket() { Close(); }

void CNBSocket::LogSocketError(const char* operation, int error) {
  lastError_ = error;
  lastOperation_ = operation;
  LogError(*this, "%s", FormatSocketError(operation, error).c_str());
}

std::string CNBSocket::LastErrorText() const {
  if (lastError_ == 0) return {};
  return link_text::SocketFailureText(lastOperation_, SocketErrorWords(lastError_));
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

int CNBSocket::ParseAddress(std::string_view text, sockaddr_in& address, std::string& host) {
  std::memset(&address, 0, sizeof address);
  address.sin_family = AF_INET;
  host.clear();
  if (text.size() >= kMaxAddressText) return -1;
  std::string copy(text);
  size_t colon = copy.find(':');
  if (colon == std::string::npos) return -1;
  int port = 0;
  if (std::sscanf(copy.c_str() + colon + 1, "%d", &port) != 1) return -1;
  address.sin_port = htons(static_cast<uint16_t>(port & 0xFFFF));
  host = copy.substr(0, colon);
  if (host.empty()) {
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    return 1;
  }
  // A dotted address needs no look-up (and no worker thread).
  return platform::ParseIpv4(host, address.sin_addr) ? 1 : 0;
}

int CNBSocket::ResolveAddress(std::string_view text, sockaddr_in& address) {
  std::string host;
  int r = ParseAddress(text, address, host);
  if (r != 0) return r;
  if (int rc = CurrentResolver()(host, address.sin_addr)) {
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

// A look-up under way: the worker fills in the result and posts it to the socket's own window
// as long as the socket still waits for it.
struct CNBClientSocketBase::Lookup {
  std::mutex mutex;
  TMessageLoop* loop = nullptr;  // null once the socket gave the look-up up
  EventHandle window = 0;
  int error = 0;
  in_addr address{};
};

class CNBClientSocketBase::LookupWindow final : public IEventTarget {
public:
  explicit LookupWindow(CNBClientSocketBase& socket) : socket_(socket) {}
  void OnMessage(uint32_t, uintptr_t, intptr_t) override { socket_.OnLookupDone(); }
  void OnTimerExpired(uint32_t) override {}

private:
  CNBClientSocketBase& socket_;
};

CNBClientSocketBase::CNBClientSocketBase() = default;

CNBClientSocketBase::~CNBClientSocketBase() { Close(); }

void CNBClientSocketBase::Close() {
  if (lookup_) {
    {
      std::lock_guard lock(lookup_->mutex);
      lookup_->loop = nullptr;  // the worker ends on its own and posts nothing
    }
    lookup_.reset();
  }
  if (lookupHandle_ && loop_) loop_->DestroyEventWindow(lookupHandle_);  // drops a queued result
  lookupHandle_ = 0;
  failureReported_ = false;
  CNBSocket::Close();
}

int CNBClientSocketBase::Connect(std::string_view address, EventHandle window, uint32_t message,
                                 uint32_t events) {
  if (fd_ >= 0) return 0;
  if (address.empty()) return -1;
  std::string host;
  const int parsed = ParseAddress(address, address_, host);
  if (parsed < 0) return -1;
  int openError = 0;
  int fd = platform::OpenStreamSocket(openError);
  if (fd < 0) {
    LogSocketError("socket", openError);
    return -1;
  }
  fd_ = fd;
  connected_ = false;
  connectReported_ = false;
  failureReported_ = false;
  loop_ = &TMessageLoop::Current();  // the loop that will watch this socket until it closes
  notifyWindow_ = window;
  notifyMessage_ = message;
  notifyEvents_ = events;
  if (parsed == 1) {
    if (StartConnect() < 0) {
      Close();
      return -1;
    }
    return 1;
  }

  // The socket is open (its handle names the notices) while the name is looked up.
  if (!lookupWindow_) lookupWindow_ = std::make_unique<LookupWindow>(*this);
  lookupHandle_ = loop_->CreateEventWindow(lookupWindow_.get());
  lookup_ = std::make_shared<Lookup>();
  lookup_->loop = loop_;
  lookup_->window = lookupHandle_;
  static const uint32_t kLookupDone = TMessageLoop::RegisterMessage("CNBSocket lookup");
  std::thread([lookup = lookup_, resolver = CurrentResolver(), host] {
    in_addr found{};
    const int error = resolver(host, found);
    std::lock_guard lock(lookup->mutex);
    lookup->error = error;
    lookup->address = found;
    if (lookup->loop) lookup->loop->PostMessage(lookup->window, kLookupDone, 0, 0);
  }).detach();
  return 1;
}

void CNBClientSocketBase::OnLookupDone() {
  if (!lookup_) return;
  int error;
  {
    std::lock_guard lock(lookup_->mutex);
    error = lookup_->error;
    address_.sin_addr = lookup_->address;
  }
  lookup_.reset();
  loop_->DestroyEventWindow(lookupHandle_);
  lookupHandle_ = 0;
  if (error != 0) {
    LogSocketError("getaddrinfo", error);
    PostConnectFailure(error);
    return;
  }
  // The owner learns of a failure here from the notice; it closes the socket when it hands the
  // notice back.
  if (StartConnect() < 0) PostConnectFailure(LastError());
}

void CNBClientSocketBase::PostConnectFailure(int error) {
  failureReported_ = true;
  // The notice word has 16 bits for the error; any non-zero one says "failed", the socket keeps
  // the real code.
  const uint32_t code = error > 0 && error < 0x10000 ? static_cast<uint32_t>(error) : 1;
  loop_->PostMessage(notifyWindow_, notifyMessage_, static_cast<uintptr_t>(fd_),
                     static_cast<intptr_t>(kFdConnect | (code << 16)));
}

// Watches the socket and starts the connect; -1 (the failure logged, the socket still open)
// when either failed at once.
int CNBClientSocketBase::StartConnect() {
  if (AsyncSelect(notifyWindow_, notifyMessage_, notifyEvents_) < 0) return -1;
  if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address_), sizeof address_) == 0) {
    connected_ = true;
    return SetLinger() < 0 ? -1 : 1;
  }
  int error = platform::LastSocketError();
  if (platform::ConnectPending(error)) return 1;
  LogSocketError("connect", error);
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
    if (!failureReported_) LogSocketError("FD_CONNECT", error);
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
