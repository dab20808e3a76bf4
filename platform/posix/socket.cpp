// BSD sockets.
#include "platform/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/clock.h"
#include "platform/socket_internal.h"

namespace refloq::platform {
namespace {

// A SocketHandle holds the descriptor itself.
int Fd(SocketHandle socket) { return static_cast<int>(socket); }

// A negative return from socket or accept4 becomes kInvalidSocket.
SocketHandle Handle(int fd) {
  return fd < 0 ? kInvalidSocket : static_cast<SocketHandle>(fd);
}

// The four address bytes are copied as they are, already in network order. Only the port is
// swapped by htons, so port 8080 is stored as bytes 0x1F 0x90.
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

bool SetIntOption(SocketHandle socket, int level, int name, int value) {
  return setsockopt(Fd(socket), level, name, &value, sizeof value) == 0;
}

// Scaled milliseconds become real ones, then seconds and microseconds. For example, 2500 real ms
// gives tv_sec 2 and tv_usec 500000. A result of 0 clears the limit, because a zero timeval means
// no time-out.
bool SetTimeout(SocketHandle socket, int name, std::uint32_t timeout_ms) {
  const std::uint32_t real = Clock::ToRealMs(timeout_ms);
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(real / 1000);
  tv.tv_usec = static_cast<suseconds_t>((real % 1000) * 1000);
  return setsockopt(Fd(socket), SOL_SOCKET, name, &tv, sizeof tv) == 0;
}

// poll() for one event, restarted after a signal; true when it came.
bool WaitFor(SocketHandle socket, short events, std::uint32_t timeout_ms,
             short* revents) {
  pollfd entry{Fd(socket), events, 0};
  // A signal restarts poll with the full time again.
  const int real = static_cast<int>(Clock::ToRealMs(timeout_ms));
  int result;
  do {
    result = poll(&entry, 1, real);
  } while (result < 0 && errno == EINTR);
  if (revents) *revents = entry.revents;
  // Any reported event counts, including POLLERR or POLLHUP alone, which is why callers inspect
  // revents.
  return result > 0;
}

// EAGAIN and EWOULDBLOCK are what a blocking call returns when SO_RCVTIMEO or SO_SNDTIMEO runs
// out, so they are treated as a time-out.
SocketError ErrorOf(int error) {
  switch (error) {
    // The guard keeps a duplicate case label out where both names share one value.
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case ETIMEDOUT:
      return SocketError::kTimedOut;
    case ECONNREFUSED:
      return SocketError::kRefused;
    case ECONNRESET:
    case ECONNABORTED:
    case EPIPE:
      return SocketError::kReset;
    case ENETUNREACH:
    case EHOSTUNREACH:
    case ENETDOWN:
    case EHOSTDOWN:
      return SocketError::kUnreachable;
    default:
      return SocketError::kOther;
  }
}

}  // namespace

// errno is read, so this must be called straight after the failing call, before anything else can
// change it.
SocketError LastSocketError() { return ErrorOf(errno); }

namespace internal {

// BSD sockets need no start.
bool StartSocketsLibrary() { return true; }
void StopSocketsLibrary() {}

}  // namespace internal

SocketHandle CreateTcpSocket() {
  // SOCK_CLOEXEC is set at creation, so a child started by exec never inherits the socket.
  return Handle(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP));
}

bool SetNonBlocking(SocketHandle socket, bool non_blocking) {
  // The flags are read first, so only O_NONBLOCK changes and every other flag is kept.
  const int flags = fcntl(Fd(socket), F_GETFL);
  if (flags < 0) return false;
  const int wanted = non_blocking ? flags | O_NONBLOCK : flags & ~O_NONBLOCK;
  return fcntl(Fd(socket), F_SETFL, wanted) == 0;
}

void StartConnect(SocketHandle socket, const Ipv4Address& address,
                  std::uint16_t port) {
  // The result of connect is dropped. WaitConnected later reads the outcome from poll and
  // SO_ERROR.
  const sockaddr_in target = MakeAddress(address, port);
  (void)connect(Fd(socket), reinterpret_cast<const sockaddr*>(&target),
                sizeof target);
}

Status<SocketError> WaitConnected(SocketHandle socket,
                                  std::uint32_t timeout_ms) {
  short revents = 0;
  if (!WaitFor(socket, POLLOUT, timeout_ms, &revents)) {
    return Fail(SocketError::kTimedOut);
  }
  // A refused connect also shows the socket writable here (Windows reports
  // it in the exception set instead): the pending error tells them apart.
  int error = 0;
  socklen_t size = sizeof error;
  if (getsockopt(Fd(socket), SOL_SOCKET, SO_ERROR, &error, &size) != 0) {
    return Fail(LastSocketError());
  }
  if (error != 0) return Fail(ErrorOf(error));
  // With no pending error but no POLLOUT either, only an error or hang-up woke poll.
  if ((revents & POLLOUT) == 0) return Fail(SocketError::kOther);
  return {};
}

bool SetSendTimeout(SocketHandle socket, std::uint32_t timeout_ms) {
  return SetTimeout(socket, SO_SNDTIMEO, timeout_ms);
}

bool SetReceiveTimeout(SocketHandle socket, std::uint32_t timeout_ms) {
  return SetTimeout(socket, SO_RCVTIMEO, timeout_ms);
}

// A zero timeval reads back as "no send limit", so this is false for a socket never given one.
bool HasSendTimeout(SocketHandle socket) {
  timeval tv{};
  socklen_t size = sizeof tv;
  return getsockopt(Fd(socket), SOL_SOCKET, SO_SNDTIMEO, &tv, &size) == 0 &&
         (tv.tv_sec != 0 || tv.tv_usec != 0);
}

bool SetSendBufferSize(SocketHandle socket, int bytes) {
  // Windows takes SO_SNDBUF 0 as "send straight from the caller's buffer".
  // Linux has no such mode: it clamps the request to its minimum (4608
  // bytes read back), and over loopback one 40 MiB send then took 25 s
  // (1.6 MiB/s) against 0.03 s with the kernel's own sizing
  // (refloq_sndbuf_bench, docs/BENCHMARKS.md), far past the 12 s send
  // time-out a firmware transfer runs under.  So on Linux a request for 0
  // keeps the kernel's sizing (the data still goes in one send call, as on
  // Windows) and only other sizes are passed on.
  if (bytes == 0) {
    // For 0 nothing is set. Reading the option back still reports whether the socket is usable.
    int current = 0;
    socklen_t size = sizeof current;
    return getsockopt(Fd(socket), SOL_SOCKET, SO_SNDBUF, &current, &size) == 0;
  }
  return SetIntOption(socket, SOL_SOCKET, SO_SNDBUF, bytes);
}

bool SetNoDelay(SocketHandle socket, bool on) {
  return SetIntOption(socket, IPPROTO_TCP, TCP_NODELAY, on ? 1 : 0);
}

void ShutdownBoth(SocketHandle socket) {
  (void)shutdown(Fd(socket), SHUT_RDWR);
}

void ShutdownSend(SocketHandle socket) { (void)shutdown(Fd(socket), SHUT_WR); }

void CloseSocket(SocketHandle socket) {
  // kInvalidSocket is skipped, so closing an unopened handle does nothing.
  if (socket != kInvalidSocket) (void)close(Fd(socket));
}

std::int64_t Send(SocketHandle socket, const std::uint8_t* data,
                  std::size_t length) {
  ssize_t sent;
  do {
    // MSG_NOSIGNAL turns a send to a closed peer into EPIPE (mapped to kReset) instead of SIGPIPE.
    // CapTransfer may shorten the request, so the caller checks the returned count, which is -1 on
    // error.
    sent = send(Fd(socket), data, internal::CapTransfer(length), MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  return sent;
}

std::int64_t Receive(SocketHandle socket, std::uint8_t* buffer,
                     std::size_t length) {
  // A blocking recv of 0 bytes waits for data on Linux; Winsock returns at
  // once.  Both targets return at once.
  if (length == 0) return 0;
  ssize_t got;
  do {
    // A return of 0 means the peer closed its side, and -1 leaves the cause in errno for
    // LastSocketError.
    got = recv(Fd(socket), buffer, internal::CapTransfer(length), 0);
  } while (got < 0 && errno == EINTR);
  return got;
}

bool WaitReadable(SocketHandle socket, std::uint32_t timeout_ms) {
  return WaitFor(socket, POLLIN, timeout_ms, nullptr);
}

namespace internal {

bool Listen(SocketHandle socket, int backlog) {
  return listen(Fd(socket), backlog) == 0;
}

}  // namespace internal

SocketHandle AcceptTcp(SocketHandle listener, std::uint32_t timeout_ms) {
  // Waiting first keeps a blocking listener from sitting in accept past the time-out. accept4 sets
  // close-on-exec on the new socket at once.
  if (!WaitFor(listener, POLLIN, timeout_ms, nullptr)) return kInvalidSocket;
  return Handle(accept4(Fd(listener), nullptr, nullptr, SOCK_CLOEXEC));
}

std::uint16_t LocalPort(SocketHandle socket) {
  sockaddr_in local{};
  socklen_t size = sizeof local;
  // On failure this returns 0. After a bind to port 0, this reads the port the kernel chose.
  if (getsockname(Fd(socket), reinterpret_cast<sockaddr*>(&local), &size) !=
      0) {
    return 0;
  }
  return ntohs(local.sin_port);
}

SocketHandle CreateUdpSocket() {
  return Handle(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP));
}

bool SetReuseAddress(SocketHandle socket, bool on) {
  // On Linux this lets a UDP socket bind a port that other sockets with the same option hold.
  return SetIntOption(socket, SOL_SOCKET, SO_REUSEADDR, on ? 1 : 0);
}

bool BindSocket(SocketHandle socket, const Ipv4Address& address,
                std::uint16_t port) {
  const sockaddr_in local = MakeAddress(address, port);
  return bind(Fd(socket), reinterpret_cast<const sockaddr*>(&local),
              sizeof local) == 0;
}

std::int64_t SendTo(SocketHandle socket, const std::uint8_t* data,
                    std::size_t length, const Ipv4Address& address,
                    std::uint16_t port) {
  const sockaddr_in target = MakeAddress(address, port);
  // There is no EINTR retry and no CapTransfer here. One datagram goes out whole or the call
  // fails.
  return sendto(Fd(socket), data, length, MSG_NOSIGNAL,
                reinterpret_cast<const sockaddr*>(&target), sizeof target);
}

Datagram ReceiveFrom(SocketHandle socket, std::uint8_t* buffer,
                     std::size_t length, std::uint32_t timeout_ms) {
  Datagram out;
  // On time-out the Datagram comes back as constructed, with no sender filled in.
  if (!WaitFor(socket, POLLIN, timeout_ms, nullptr)) return out;
  sockaddr_in from{};
  socklen_t size = sizeof from;
  out.count = recvfrom(Fd(socket), buffer, length, 0,
                       reinterpret_cast<sockaddr*>(&from), &size);
  if (out.count >= 0) {
    // The sender is stored in the same network-order layout that MakeAddress reads.
    std::memcpy(out.from.data(), &from.sin_addr, 4);
    out.from_port = ntohs(from.sin_port);
  }
  return out;
}

bool JoinMulticastGroup(SocketHandle socket, const Ipv4Address& group,
                        const Ipv4Address& interface_address) {
  ip_mreq request{};
  request.imr_multiaddr = MakeInAddr(group);
  request.imr_interface = MakeInAddr(interface_address);
  return setsockopt(Fd(socket), IPPROTO_IP, IP_ADD_MEMBERSHIP, &request,
                    sizeof request) == 0;
}

bool SetMulticastInterface(SocketHandle socket,
                           const Ipv4Address& interface_address) {
  const in_addr local = MakeInAddr(interface_address);
  return setsockopt(Fd(socket), IPPROTO_IP, IP_MULTICAST_IF, &local,
                    sizeof local) == 0;
}

bool SetMulticastLoop(SocketHandle socket, bool on) {
  // IP_MULTICAST_LOOP and IP_MULTICAST_TTL are given as one byte each.
  const unsigned char value = on ? 1 : 0;
  return setsockopt(Fd(socket), IPPROTO_IP, IP_MULTICAST_LOOP, &value,
                    sizeof value) == 0;
}

bool SetMulticastTtl(SocketHandle socket, int ttl) {
  // A TTL of 1 keeps datagrams on the local network segment.
  const unsigned char value = static_cast<unsigned char>(ttl);
  return setsockopt(Fd(socket), IPPROTO_IP, IP_MULTICAST_TTL, &value,
                    sizeof value) == 0;
}

bool SetReceiveBufferSize(SocketHandle socket, int bytes) {
  // Linux doubles the request for its own overhead and caps it at
  // net.core.rmem_max.
  return setsockopt(Fd(socket), SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes) ==
         0;
}

}  // namespace refloq::platform
