#include "connections/socket_error.h"

#include <netdb.h>

#include <cerrno>
#include <cstdio>

namespace zentrel {

const char* SocketErrorName(int error) {
  switch (error) {
#define ZENTREL_NAME(code) \
  case code:               \
    return #code;
    // The socket errors a TCP client can meet, and the few general ones its calls report.
    ZENTREL_NAME(EINTR)
    ZENTREL_NAME(EBADF)
    ZENTREL_NAME(EACCES)
    ZENTREL_NAME(EFAULT)
    ZENTREL_NAME(EINVAL)
    ZENTREL_NAME(EMFILE)
    ZENTREL_NAME(ENFILE)
    ZENTREL_NAME(ENOMEM)
    ZENTREL_NAME(EPERM)
    ZENTREL_NAME(EPIPE)
    ZENTREL_NAME(EAGAIN)
    ZENTREL_NAME(EINPROGRESS)
    ZENTREL_NAME(EALREADY)
    ZENTREL_NAME(ENOTSOCK)
    ZENTREL_NAME(EDESTADDRREQ)
    ZENTREL_NAME(EMSGSIZE)
    ZENTREL_NAME(EPROTOTYPE)
    ZENTREL_NAME(ENOPROTOOPT)
    ZENTREL_NAME(EPROTONOSUPPORT)
    ZENTREL_NAME(ESOCKTNOSUPPORT)
    ZENTREL_NAME(EOPNOTSUPP)
    ZENTREL_NAME(EPFNOSUPPORT)
    ZENTREL_NAME(EAFNOSUPPORT)
    ZENTREL_NAME(EADDRINUSE)
    ZENTREL_NAME(EADDRNOTAVAIL)
    ZENTREL_NAME(ENETDOWN)
    ZENTREL_NAME(ENETUNREACH)
    ZENTREL_NAME(ENETRESET)
    ZENTREL_NAME(ECONNABORTED)
    ZENTREL_NAME(ECONNRESET)
    ZENTREL_NAME(ENOBUFS)
    ZENTREL_NAME(EISCONN)
    ZENTREL_NAME(ENOTCONN)
    ZENTREL_NAME(ESHUTDOWN)
    ZENTREL_NAME(ETOOMANYREFS)
    ZENTREL_NAME(ETIMEDOUT)
    ZENTREL_NAME(ECONNREFUSED)
    ZENTREL_NAME(ELOOP)
    ZENTREL_NAME(ENAMETOOLONG)
    ZENTREL_NAME(EHOSTDOWN)
    ZENTREL_NAME(EHOSTUNREACH)
    ZENTREL_NAME(ENOTEMPTY)
    ZENTREL_NAME(EUSERS)
    ZENTREL_NAME(EDQUOT)
    ZENTREL_NAME(ESTALE)
    ZENTREL_NAME(EREMOTE)
    // Resolver results are negative in glibc, so they never meet an errno value.
    ZENTREL_NAME(EAI_AGAIN)
    ZENTREL_NAME(EAI_BADFLAGS)
    ZENTREL_NAME(EAI_FAIL)
    ZENTREL_NAME(EAI_FAMILY)
    ZENTREL_NAME(EAI_MEMORY)
    ZENTREL_NAME(EAI_NONAME)
    ZENTREL_NAME(EAI_SERVICE)
    ZENTREL_NAME(EAI_SOCKTYPE)
    ZENTREL_NAME(EAI_SYSTEM)
    ZENTREL_NAME(EAI_OVERFLOW)
#ifdef EAI_NODATA
    ZENTREL_NAME(EAI_NODATA)
#endif
#ifdef EAI_ADDRFAMILY
    ZENTREL_NAME(EAI_ADDRFAMILY)
#endif
#undef ZENTREL_NAME
    default:
      return nullptr;
  }
}

std::string FormatSocketError(const char* operation, int error) {
  char line[128];
  if (const char* name = SocketErrorName(error)) {
    std::snprintf(line, sizeof line, "%s KO(%s)", operation, name);
  } else {
    std::snprintf(line, sizeof line, "%s KO(%d)", operation, error);
  }
  return line;
}

}  // namespace zentrel
