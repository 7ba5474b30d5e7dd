#pragma once
// Non-blocking TCP client sockets on the message loop. A socket is watched by the loop that was
// current when it connected; the loop posts the event words (event | error << 16) to the window
// given to Connect, and the owner hands each word back to HandleEvent. Every call answers
// 1 = done, 0 = nothing to do now, -1 = failure; after a failure an open socket has already
// closed itself, so the owner only drops its own state. The error is kept (an errno value or a
// negative resolver code; a WinSock code on Windows) and named in the error log line.
#ifdef _WIN32
#include <winsock2.h>
#else
#include <netinet/in.h>
#endif

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/log_object.h"
#include "foundation/message_loop.h"

namespace zentrel {

// Looks a host name up: 0 and the address, or the resolver's code (as LastError keeps it). A
// connect hands host names to it on a worker thread, so a resolver that takes its time (the
// network is down) never holds up the message loop.
using HostResolver = std::function<int(const std::string& host, in_addr& address)>;
// Null puts the system's resolver (getaddrinfo) back. Tests put a slow or failing one in.
void SetHostResolver(HostResolver resolver);

class CNBSocket : public TFriendlyLogObject {
public:
  CNBSocket();
  virtual ~CNBSocket();
  CNBSocket(const CNBSocket&) = delete;
  CNBSocket& operator=(const CNBSocket&) = delete;

  // Closes the socket at once (linger 0 makes that a reset once connected) and ends its watch.
  virtual void Close();

  // "host:port"; an empty host is 0.0.0.0. IPv4 only. Looks a host name up on the calling
  // thread.
  int ResolveAddress(std::string_view text, sockaddr_in& address);
  // The same without the look-up: 1 when the address is complete (a numeric or empty host), 0
  // when `host` still has to be looked up, -1 when the text is no address.
  int ParseAddress(std::string_view text, sockaddr_in& address, std::string& host);
  int AsyncSelect(EventHandle window, uint32_t message, uint32_t events);
  int SetLinger();
  int Receive(uint8_t* buffer, size_t size, size_t& received);
  // Takes what the kernel takes now; a short or blocked send re-arms the write notice.
  int Send(const void* data, size_t length, size_t& sent);

  int Handle() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }
  bool IsConnected() const { return connected_; }
  const sockaddr_in& Address() const { return address_; }
  int LastError() const { return lastError_; }
  // The last failure in words for a person ("подключение: Connection refused"); empty when none.
  std::string LastErrorText() const;

protected:
  // Stores the error and writes "<operation> KO(<name>)" to the error log.
  void LogSocketError(const char* operation, int error);

  int fd_ = -1;
  bool connected_ = false;
  // Set once the connect was reported upward, so a connect that completed at once and the
  // notice that follows it are reported a single time.
  bool connectReported_ = false;
  sockaddr_in address_{};
  TMessageLoop* loop_ = nullptr;

private:
  int lastError_ = 0;
  const char* lastOperation_ = "";
};

// Read, write and close notices of a stream socket.
class CNBConnectionSocketBase : public CNBSocket {
public:
  // received is set when bytes were read into buffer; see Receive.
  virtual int OnSocketEvent(uint32_t event, int error, uint8_t* buffer, size_t size,
                            size_t& received);
};

class CNBClientSocketBase : public CNBConnectionSocketBase {
public:
  CNBClientSocketBase();
  ~CNBClientSocketBase() override;

  // Starts a connect to "host:port"; notices go to window as message. 0 when already open. A
  // host name is looked up on a worker thread first; the socket is open meanwhile, and a failed
  // look-up arrives as a failed connect notice (LastErrorText names getaddrinfo).
  int Connect(std::string_view address, EventHandle window, uint32_t message, uint32_t events);
  int OnSocketEvent(uint32_t event, int error, uint8_t* buffer, size_t size,
                    size_t& received) override;
  // Also drops a look-up still under way: its result is never used.
  void Close() override;
  bool IsLookingUp() const { return lookup_ != nullptr; }

private:
  struct Lookup;
  class LookupWindow;

  int StartConnect();
  void OnLookupDone();
  // A failure found here, reported to the owner as a connect notice it hands back.
  void PostConnectFailure(int error);

  EventHandle notifyWindow_ = 0;
  uint32_t notifyMessage_ = 0;
  uint32_t notifyEvents_ = 0;
  std::shared_ptr<Lookup> lookup_;
  std::unique_ptr<LookupWindow> lookupWindow_;
  EventHandle lookupHandle_ = 0;
  bool failureReported_ = false;  // the posted connect notice carries a failure already logged
};

// A socket that reads straight into its own line buffer.
template <class TBuffer, class TSocket>
class CNBConnectionSocketTempl : public TSocket, public TBuffer {
public:
  TBuffer& Buffer() { return *this; }

  // word: the posted event word. 1 after a completed connect or when a complete line is held,
  // 0 for write notices and partial reads, -1 after a failure (the socket closed itself).
  int HandleEvent(intptr_t word) {
    const uint32_t bits = static_cast<uint32_t>(word);
    uint8_t* area = reinterpret_cast<uint8_t*>(TBuffer::FreeSpacePtr());  // restores first
    const size_t free = TBuffer::FreeSpace();
    size_t received = 0;
    int r = TSocket::OnSocketEvent(SelectEvent(bits), SelectError(bits), area, free, received);
    if (r == 1 && received > 0) {
      TBuffer::Commit(static_cast<uint32_t>(received));
      int lineState = 0;
      TBuffer::GetLine(lineState);
      TBuffer::Restore();
      return lineState == 2 ? 1 : 0;
    }
    return r;
  }
};

}  // namespace zentrel
