/*
 * Serves one scanner over TCP at a fixed address and port. Start opens the listener and an accept
 * thread, and each accepted socket gets its own thread running Serve, which feeds host bytes into
 * a Session and writes out the actions it queues. The accept loop also follows the engine's
 * connection policy, closing the listener while connections are refused and reopening it
 * afterwards, and reports each policy version back. The threads share the stop_ flag, which they
 * check at least every poll interval, and the connections_ list, guarded by connections_mutex_;
 * Stop joins the accept thread first and then every connection thread.
 */
#include "sim/tcp_front_end.h"

#include <algorithm>
#include <vector>

#include "platform/clock.h"
#include "sim/session.h"

namespace refloq::sim {
namespace {

// How often the threads look at the stop flag, in real milliseconds.
constexpr double kPollRealMs = 20.0;
constexpr int kBacklog = 16;
constexpr std::size_t kReceiveChunk = 64 * 1024;

// A poll interval in scaled milliseconds (the socket layer scales limits).
std::uint32_t PollMs() {
  // 20 times the clock's scale, at least 1: a scale of 0.5 gives 10, and 0.01 gives 0.2, which is
  // clamped to 1.
  return std::max<std::uint32_t>(
      1, static_cast<std::uint32_t>(kPollRealMs * platform::Clock::Scale()));
}

}  // namespace

TcpFrontEnd::TcpFrontEnd(DeviceEngine& engine, platform::Ipv4Address address,
                         std::uint16_t port)
    : engine_(engine), address_(address), port_(port) {}

TcpFrontEnd::~TcpFrontEnd() { Stop(); }

std::string TcpFrontEnd::AddressText() const {
  return std::to_string(address_[0]) + "." + std::to_string(address_[1]) + "." +
         std::to_string(address_[2]) + "." + std::to_string(address_[3]);
}

bool TcpFrontEnd::Start() {
  // A running front end is left as it is, with no second listener.
  if (acceptor_.joinable()) return true;
  if (!sockets_started_) {
    if (!platform::StartSockets()) return false;
    sockets_started_ = true;
  }
  listener_ = platform::ListenTcp(address_, port_, kBacklog);
  if (listener_ == platform::kInvalidSocket) return false;
  // Keeps the port actually bound, so a listener reopened in AcceptLoop binds the same one even
  // when port_ was 0.
  port_ = platform::LocalPort(listener_);
  // Cleared here so a front end can be started again after Stop.
  stop_ = false;
  registration_ = engine_.RegisterFrontEnd();
  acceptor_ = std::thread([this] { AcceptLoop(); });
  return true;
}

// The accept thread is joined first because it is the only one adding connections; after that the
// list is final, and every connection thread is joined, whether finished or not, before the socket
// layer is stopped.
void TcpFrontEnd::Stop() {
  stop_ = true;
  if (acceptor_.joinable()) {
    acceptor_.join();
    engine_.UnregisterFrontEnd(registration_);
  }
  if (listener_ != platform::kInvalidSocket) {
    platform::CloseSocket(listener_);
    listener_ = platform::kInvalidSocket;
  }
  ReapFinished(true);
  if (sockets_started_) {
    platform::StopSockets();
    sockets_started_ = false;
  }
}

void TcpFrontEnd::AcceptLoop() {
  while (!stop_) {
    // Joins threads whose Serve has returned, so finished connections do not pile up.
    ReapFinished(false);
    const DeviceEngine::ConnectionPolicy policy =
        engine_.CurrentConnectionPolicy();
    if (policy.refuse && listener_ != platform::kInvalidSocket) {
      platform::CloseSocket(listener_);
      listener_ = platform::kInvalidSocket;
    } else if (!policy.refuse && listener_ == platform::kInvalidSocket) {
      listener_ = platform::ListenTcp(address_, port_, kBacklog);
    }
    // Reported on every pass, including when nothing changed, after the listener matches the
    // policy.
    engine_.PolicyApplied(registration_, policy.version);
    if (listener_ == platform::kInvalidSocket) {
      Pause(PollMs());
      continue;
    }
    const platform::SocketHandle socket =
        platform::AcceptTcp(listener_, PollMs());
    if (socket == platform::kInvalidSocket) continue;
    auto connection = std::make_unique<Connection>();
    Connection* raw = connection.get();
    // The Connection lives in connections_ behind a unique_ptr, so `raw` stays valid until
    // ReapFinished joins the thread; `done` is set only after Serve returns, so joining then does
    // not wait long.
    raw->thread = std::thread([this, socket, raw] {
      Serve(socket);
      raw->done = true;
    });
    std::lock_guard lock(connections_mutex_);
    connections_.push_back(std::move(connection));
  }
}

void TcpFrontEnd::ReapFinished(bool all) {
  std::list<std::unique_ptr<Connection>> finished;
  {
    std::lock_guard lock(connections_mutex_);
    for (auto it = connections_.begin(); it != connections_.end();) {
      if (all || (*it)->done) {
        finished.push_back(std::move(*it));
        it = connections_.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Joined outside the lock so the accept thread is not held up by a slow Serve.
  for (auto& connection : finished) connection->thread.join();
}

// Sleeps in steps of at most one poll interval so that a stop cuts the pause short; returns false
// when stopped.
bool TcpFrontEnd::Pause(std::uint32_t ms) {
  const std::uint32_t start = platform::Clock::TickCount();
  while (!stop_ && !platform::Clock::HasPassed(start, ms)) {
    platform::Clock::Sleep(std::min(ms, PollMs()));
  }
  return !stop_;
}

void TcpFrontEnd::Serve(platform::SocketHandle socket) {
  // The session is destroyed when Serve returns, after the socket is closed, so an unfinished data
  // phase gets its incomplete record then.
  std::unique_ptr<Session> session = engine_.OpenSession("tcp");
  // Best effort: the session works without either, only slower to notice
  // a host that stopped reading.
  (void)platform::SetNoDelay(socket, true);
  (void)platform::SetSendTimeout(socket, PollMs() * 50);
  std::vector<std::uint8_t> buffer(kReceiveChunk);
  bool open = true;
  while (open) {
    // Drains every queued action before reading again, so a reply goes out before more host bytes
    // are taken.
    while (open) {
      std::optional<SessionAction> action = session->NextAction();
      if (!action) break;
      switch (action->kind) {
        case SessionAction::Kind::kPause:
          open = Pause(action->pause_ms);
          break;
        case SessionAction::Kind::kClose:
          open = false;
          break;
        case SessionAction::Kind::kSend: {
          std::size_t sent = 0;
          while (open && sent < action->bytes.size()) {
            const std::int64_t count =
                platform::Send(socket, action->bytes.data() + sent,
                               action->bytes.size() - sent);
            // A send that fails or returns 0 ends the connection; partial sends are continued
            // until all bytes are out.
            if (count <= 0) open = false;
            if (count > 0) sent += static_cast<std::size_t>(count);
          }
          break;
        }
      }
    }
    // A stop closes the connection only once what the session queued has
    // gone out: a scanner that restarts or moves has sent the reply it
    // owed (an image's reply is queued only after the image is recorded,
    // while the scanner's timeline already runs).
    if (!open || stop_) break;
    // A short wait, so that queued actions and stop_ are checked again on each poll interval.
    if (!platform::WaitReadable(socket, PollMs())) continue;
    const std::int64_t count =
        platform::Receive(socket, buffer.data(), buffer.size());
    if (count <= 0) break;  // the host closed, or the connection failed
    session->Receive({buffer.data(), static_cast<std::size_t>(count)});
  }
  // The socket is shut down in both directions and then closed.
  platform::ShutdownBoth(socket);
  platform::CloseSocket(socket);
}

}  // namespace refloq::sim
