// Winsock 2.2.
#include "platform/socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <climits>
#include <cstring>

#include "platform/clock.h"
#include "platform/socket_internal.h"

namespace refloq::platform {
namespace {

// SocketHandle holds a SOCKET's value; Sock converts it back for Winsock calls.
SOCKET Sock(SocketHandle socket) { return static_cast<SOCKET>(socket); }

// The four address bytes go into sin_addr in array order, which is network order, so element 0 is
// the first octet; only the port is swapped, by htons.
sockaddr_in MakeAddress(const Ipv4Address& address, std::uint16_t port) {
  sockaddr_in out{};
  out.sin_family = AF_INET;
  out.sin_port = htons(port);
  std::memcpy(&out.sin_addr, address.data(), 4);
  return out;
}

in_addr MakeInAddr(const Ipv4Address& address) {
  in_addr out{};
  std::memcpy(&out, address.data(), 4);
  return out;
}

bool SetOption(SocketHandle socket, int level, int name, const void* value,
               int size) {
  return setsockopt(Sock(socket), level, name, static_cast<const char*>(value),
                    size) == 0;
}

bool SetDwordOption(SocketHandle socket, int level, int name, DWORD value) {
  return SetOption(socket, level, name, &value, sizeof value);
}

// The caller's timeout goes through Clock::ToRealMs and is then split; 2500 real ms gives 2 s and
// 500000 us.
timeval RealTimeval(std::uint32_t timeout_ms) {
  const std::uint32_t real = Clock::ToRealMs(timeout_ms);
  timeval tv{};
  tv.tv_sec = static_cast<long>(real / 1000);
  tv.tv_usec = static_cast<long>((real % 1000) * 1000);
  return tv;
}

// An fd_set holding one socket (the FD_SET macro's casts trip our warnings).
fd_set OneSocket(SocketHandle socket) {
  // Winsock's fd_set is a count and an array of sockets, not a bitmask, so filling both fields
  // makes a valid one-socket set.
  fd_set set{};
  set.fd_count = 1;
  set.fd_array[0] = Sock(socket);
  return set;
}

// Winsock takes lengths as int; longer lengths are cut to INT_MAX, so one call may move fewer
// bytes than asked.
int CapToInt(std::size_t length) {
  return static_cast<int>(length > INT_MAX ? INT_MAX : length);
}

// Folds Winsock codes into the few kinds callers tell apart. WSAEWOULDBLOCK counts as a timeout,
// since a non-blocking call with nothing ready reports it; any code not listed is kOther.
SocketError ErrorOf(int error) {
  switch (error) {
    case WSAETIMEDOUT:
    case WSAEWOULDBLOCK:
      return SocketError::kTimedOut;
    case WSAECONNREFUSED:
      return SocketError::kRefused;
    case WSAECONNRESET:
    case WSAECONNABORTED:
    case WSAENETRESET:
    case WSAESHUTDOWN:
      return SocketError::kReset;
    case WSAENETUNREACH:
    case WSAEHOSTUNREACH:
    case WSAENETDOWN:
    case WSAEHOSTDOWN:
      return SocketError::kUnreachable;
    default:
      return SocketError::kOther;
  }
}

}  // namespace

// The code is per thread and later calls overwrite it, so this must follow the failing call
// directly.
SocketError LastSocketError() { return ErrorOf(WSAGetLastError()); }

namespace internal {

// Winsock counts its starts and ends per process.
bool StartSocketsLibrary() {
  // Each successful start has to be balanced by one StopSocketsLibrary.
  WSADATA data;
  return WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

void StopSocketsLibrary() { WSACleanup(); }

}  // namespace internal

SocketHandle CreateTcpSocket() {
  // On failure INVALID_SOCKET comes back converted to SocketHandle.
  return static_cast<SocketHandle>(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
}

// With FIONBIO set to 1 calls return WSAEWOULDBLOCK instead of waiting; 0 makes them block again.
bool SetNonBlocking(SocketHandle socket, bool non_blocking) {
  u_long mode = non_blocking ? 1 : 0;
  return ioctlsocket(Sock(socket), static_cast<long>(FIONBIO), &mode) == 0;
}

// The result is dropped: on a non-blocking socket connect reports WSAEWOULDBLOCK while it
// proceeds, and WaitConnected learns the outcome.
void StartConnect(SocketHandle socket, const Ipv4Address& address,
                  std::uint16_t port) {
  const sockaddr_in target = MakeAddress(address, port);
  (void)connect(Sock(socket), reinterpret_cast<const sockaddr*>(&target),
                sizeof target);
}

Status<SocketError> WaitConnected(SocketHandle socket,
                                  std::uint32_t timeout_ms) {
  // A finished connect shows in the write set, a refused one in the
  // exception set, with its error in SO_ERROR.
  fd_set writable = OneSocket(socket);
  fd_set failed = OneSocket(socket);
  timeval tv = RealTimeval(timeout_ms);
  // Winsock ignores the first argument. select rewrites both sets to hold only the ready sockets,
  // which the fd_count checks below read.
  const int ready = select(0, nullptr, &writable, &failed, &tv);
  if (ready == 0) return Fail(SocketError::kTimedOut);
  if (ready < 0) return Fail(LastSocketError());
  // The exception set is checked first, since a failed connect keeps its cause in SO_ERROR.
  if (failed.fd_count != 0) {
    int error = 0;
    int size = sizeof error;
    if (getsockopt(Sock(socket), SOL_SOCKET, SO_ERROR,
                   reinterpret_cast<char*>(&error), &size) != 0) {
      return Fail(LastSocketError());
    }
    return Fail(ErrorOf(error));
  }
  // Neither set ready despite a positive count is not expected; it is reported as kOther.
  if (writable.fd_count != 1) return Fail(SocketError::kOther);
  return {};
}

// The option is a DWORD of milliseconds, and 0 means wait forever.
bool SetSendTimeout(SocketHandle socket, std::uint32_t timeout_ms) {
  return SetDwordOption(socket, SOL_SOCKET, SO_SNDTIMEO,
                        Clock::ToRealMs(timeout_ms));
}

bool SetReceiveTimeout(SocketHandle socket, std::uint32_t timeout_ms) {
  return SetDwordOption(socket, SOL_SOCKET, SO_RCVTIMEO,
                        Clock::ToRealMs(timeout_ms));
}

// Since 0 means no timeout, only a nonzero value counts; a failed query also gives false.
bool HasSendTimeout(SocketHandle socket) {
  DWORD value = 0;
  int size = sizeof value;
  return getsockopt(Sock(socket), SOL_SOCKET, SO_SNDTIMEO,
                    reinterpret_cast<char*>(&value), &size) == 0 &&
         value != 0;
}

bool SetSendBufferSize(SocketHandle socket, int bytes) {
  // 0 means no buffering in Winsock: send works from the caller's buffer.
  return SetOption(socket, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
}

// On, small segments go out at once instead of waiting to be combined with later data.
bool SetNoDelay(SocketHandle socket, bool on) {
  const BOOL value = on ? TRUE : FALSE;
  return SetOption(socket, IPPROTO_TCP, TCP_NODELAY, &value, sizeof value);
}

// Results are ignored; SD_BOTH stops sends and receives, SD_SEND below sends only the end of the
// stream and leaves receiving open.
void ShutdownBoth(SocketHandle socket) {
  (void)shutdown(Sock(socket), SD_BOTH);
}

void ShutdownSend(SocketHandle socket) {
  (void)shutdown(Sock(socket), SD_SEND);
}

// kInvalidSocket is skipped, so the result of a failed create can be closed unchecked.
void CloseSocket(SocketHandle socket) {
  if (socket != kInvalidSocket) (void)closesocket(Sock(socket));
}

// The length is capped by CapTransfer and then to INT_MAX, so one call may send less than asked;
// SOCKET_ERROR becomes -1.
std::int64_t Send(SocketHandle socket, const std::uint8_t* data,
                  std::size_t length) {
  const int sent = send(Sock(socket), reinterpret_cast<const char*>(data),
                        CapToInt(internal::CapTransfer(length)), 0);
  return sent == SOCKET_ERROR ? -1 : sent;
}

std::int64_t Receive(SocketHandle socket, std::uint8_t* buffer,
                     std::size_t length) {
  // A zero-length request returns at once without touching the socket.
  if (length == 0) return 0;
  const int got = recv(Sock(socket), reinterpret_cast<char*>(buffer),
                       CapToInt(internal::CapTransfer(length)), 0);
  return got == SOCKET_ERROR ? -1 : got;
}

// True only when select reports this one socket readable; a timeout and an error both give false.
// For a listener, readable means a connection is waiting.
bool WaitReadable(SocketHandle socket, std::uint32_t timeout_ms) {
  fd_set readable = OneSocket(socket);
  timeval tv = RealTimeval(timeout_ms);
  return select(0, &readable, nullptr, nullptr, &tv) == 1 &&
         readable.fd_count == 1;
}

namespace internal {

bool Listen(SocketHandle socket, int backlog) {
  return listen(Sock(socket), backlog) == 0;
}

}  // namespace internal

SocketHandle AcceptTcp(SocketHandle listener, std::uint32_t timeout_ms) {
  // Waiting first means accept is only called once a connection is pending; none within the
  // timeout gives kInvalidSocket.
  if (!WaitReadable(listener, timeout_ms)) return kInvalidSocket;
  return static_cast<SocketHandle>(accept(Sock(listener), nullptr, nullptr));
}

// After a bind to port 0 this reports the port the system picked; 0 also stands for a failed
// lookup.
std::uint16_t LocalPort(SocketHandle socket) {
  sockaddr_in local{};
  int size = sizeof local;
  if (getsockname(Sock(socket), reinterpret_cast<sockaddr*>(&local), &size) !=
      0) {
    return 0;
  }
  return ntohs(local.sin_port);
}

SocketHandle CreateUdpSocket() {
  return static_cast<SocketHandle>(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
}

bool SetReuseAddress(SocketHandle socket, bool on) {
  const BOOL value = on ? TRUE : FALSE;
  return SetOption(socket, SOL_SOCKET, SO_REUSEADDR, &value, sizeof value);
}

bool BindSocket(SocketHandle socket, const Ipv4Address& address,
                std::uint16_t port) {
  const sockaddr_in local = MakeAddress(address, port);
  return bind(Sock(socket), reinterpret_cast<const sockaddr*>(&local),
              sizeof local) == 0;
}

// Only CapToInt limits the length here; a datagram goes out whole or the call fails.
std::int64_t SendTo(SocketHandle socket, const std::uint8_t* data,
                    std::size_t length, const Ipv4Address& address,
                    std::uint16_t port) {
  const sockaddr_in target = MakeAddress(address, port);
  const int sent = sendto(
      Sock(socket), reinterpret_cast<const char*>(data), CapToInt(length), 0,
      reinterpret_cast<const sockaddr*>(&target), sizeof target);
  return sent == SOCKET_ERROR ? -1 : sent;
}

Datagram ReceiveFrom(SocketHandle socket, std::uint8_t* buffer,
                     std::size_t length, std::uint32_t timeout_ms) {
  Datagram out;
  // A timeout or a receive error returns the Datagram as default-built; count and sender are set
  // only on success.
  if (!WaitReadable(socket, timeout_ms)) return out;
  sockaddr_in from{};
  int size = sizeof from;
  const int got =
      recvfrom(Sock(socket), reinterpret_cast<char*>(buffer), CapToInt(length),
               0, reinterpret_cast<sockaddr*>(&from), &size);
  if (got == SOCKET_ERROR) return out;
  out.count = got;
  // The sender's address is copied in network order, its port swapped to host order.
  std::memcpy(out.from.data(), &from.sin_addr, 4);
  out.from_port = ntohs(from.sin_port);
  return out;
}

// IP_ADD_MEMBERSHIP takes the group and the local address of the interface to join it on, as one
// ip_mreq.
bool JoinMulticastGroup(SocketHandle socket, const Ipv4Address& group,
                        const Ipv4Address& interface_address) {
  ip_mreq request{};
  request.imr_multiaddr = MakeInAddr(group);
  request.imr_interface = MakeInAddr(interface_address);
  return SetOption(socket, IPPROTO_IP, IP_ADD_MEMBERSHIP, &request,
                   sizeof request);
}

// Outgoing multicast leaves through the interface with this local address.
bool SetMulticastInterface(SocketHandle socket,
                           const Ipv4Address& interface_address) {
  const in_addr local = MakeInAddr(interface_address);
  return SetOption(socket, IPPROTO_IP, IP_MULTICAST_IF, &local, sizeof local);
}

// Winsock takes the loop and TTL options as DWORDs; the TTL limits how many routers a datagram may
// cross.
bool SetMulticastLoop(SocketHandle socket, bool on) {
  return SetDwordOption(socket, IPPROTO_IP, IP_MULTICAST_LOOP, on ? 1 : 0);
}

bool SetMulticastTtl(SocketHandle socket, int ttl) {
  return SetDwordOption(socket, IPPROTO_IP, IP_MULTICAST_TTL,
                        static_cast<DWORD>(ttl));
}

// Like the send side, the size is passed as an int.
bool SetReceiveBufferSize(SocketHandle socket, int bytes) {
  return SetOption(socket, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
}

}  // namespace refloq::platform
