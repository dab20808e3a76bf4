// LoginToDevice against a simulated scanner on loopback: each scenario sets
// the scanner up, logs in with a password, and names the result, the
// console text and the commands that reached the scanner.
#include "protocol/login_to_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "link/device_connection.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/socket.h"
#include "protocol/command_catalogue.h"
#include "protocol/login_answer.h"
#include "protocol/login_commands.h"
#include "tests/sim/support/simulated_scanner.h"

namespace refloq::protocol {
namespace {

using sim::Fault;
using sim::FaultAction;
using sim::FaultPhase;
using sim::ScannerState;
using sim::WireEntry;

// 45 bytes, while the lock record keeps only the first 40.
const std::string kLong(45, 'L');  // past the lock record's 40 bytes
// Shares kLong's first 40 bytes and differs only after them.
const std::string kLongOtherTail = std::string(40, 'L') + "xxxxx";

// Commands as "code/parameter", in the order the scanner received them.
constexpr char kStatus[] = "2/0";
constexpr char kStatusExt[] = "123/0";
constexpr char kMode[] = "185/1";
constexpr char kChallenge[] = "185/2";
constexpr char kAnswer[] = "185/3";
constexpr char kLockRecord[] = "152/9";
constexpr char kAttemptId[] = "152/2";

using Commands = std::vector<std::string>;
// An accepted login: status, extended status, login mode, challenge and answer.
const Commands kAccepted = {kStatus, kStatusExt, kMode, kChallenge, kAnswer};
// A rejected login adds the lock record and the attempt id after the answer.
const Commands kRejected = {kStatus, kStatusExt,  kMode,     kChallenge,
                            kAnswer, kLockRecord, kAttemptId};

// Collects all console text written while it lives. The text is guarded by a mutex, so the capture
// callback and Text never touch it at the same moment.
class ConsoleCapture {
 public:
  std::string Text() {
    std::lock_guard lock(mutex_);
    return text_;
  }

 private:
  std::mutex mutex_;
  std::string text_;
  // Declared after mutex_ and text_, so the capture starts after they are built and ends before
  // they are destroyed.
  const platform::ScopedConsoleCapture capture_{[this](std::string_view text) {
    std::lock_guard lock(mutex_);
    text_ += text;
  }};
};

// The scanner runs PBKDF2 while the tool waits for its reply: a milder
// compression than the fixture's keeps the 12 s command limit (1.2 s here)
// well above that work under the sanitizers and Wine.  No scenario waits
// for a limit to pass.
constexpr double kLoginTimeScale = 10.0;

// Fixture with a simulated scanner, a console capture and one LoginContext; time is compressed
// before any setup or login runs.
class LoginTest : public ::testing::Test {
 public:
  LoginTest() { platform::Clock::SetScale(kLoginTimeScale); }

  void Configure(const std::function<void(ScannerState&)>& change) {
    scanner_.engine().UpdateState(change);
  }
  void SetPassword(const std::string& password) {
    Configure([&](ScannerState& s) { s.login.password = password; });
  }
  void SetLockout(std::uint8_t lockout, std::uint8_t limit,
                  std::uint8_t failures) {
    Configure([=](ScannerState& s) {
      s.status_ext.bLoginLockout = lockout;
      s.status_ext.bLoginAttemptLimit = limit;
      s.status_ext.bLoginFailures = failures;
    });
  }
  // Every call uses the fixture's context_, so several logins in one test share it.
  LoginOutcome Login(const std::string& password) {
    return LoginToDevice(context_, Address(), LoginPassword(password));
  }
  static link::DeviceAddress Address() {
    return sim::testing::SimulatedScanner::TcpAddress();
  }
  // Only block entries count and data entries are skipped, so the list shows each command sent, in
  // the order the scanner received it.
  Commands Sent() const {
    Commands sent;
    for (const WireEntry& e : scanner_.engine().Record()) {
      if (e.kind != WireEntry::Kind::kBlock) continue;
      sent.push_back(std::to_string(e.block.bCommand) + "/" +
                     std::to_string(e.block.wParameter));
    }
    return sent;
  }
  // The data phases of one command, in order.
  std::vector<WireEntry> DataOf(std::uint8_t command,
                                std::uint16_t parameter) const {
    std::vector<WireEntry> data;
    for (const WireEntry& e : scanner_.engine().Record()) {
      if (e.kind == WireEntry::Kind::kData && e.block.bCommand == command &&
          e.block.wParameter == parameter) {
        data.push_back(e);
      }
    }
    return data;
  }
  ScannerState State() const { return scanner_.engine().State(); }

  // mutable so the const helpers Sent, DataOf and State can reach the engine.
  mutable sim::testing::SimulatedScanner scanner_;
  ConsoleCapture console_;
  LoginContext context_;
};

// One login case. setup prepares the scanner, password is what the tool sends, and the last three
// fields are the expected outcome, console text and received commands.
struct Scenario {
  std::string name;
  std::function<void(LoginTest&)> setup;
  std::string password;
  LoginOutcome result;
  std::string console;
  Commands commands;
};

class LoginScenario : public LoginTest,
                      public ::testing::WithParamInterface<Scenario> {};

TEST_P(LoginScenario, ResultConsoleAndCommands) {
  const Scenario& s = GetParam();
  s.setup(*this);
  EXPECT_EQ(Login(s.password), s.result);
  EXPECT_EQ(console_.Text(), s.console);
  EXPECT_EQ(Sent(), s.commands);
}

const std::string kWrong = "Password is incorrect!";
// Two messages printed back to back with no separator: first the lock record step failed, then the
// password was rejected.
const std::string kLockFailedWrong =
    "Set data to lock function Failed!Password is incorrect!";

std::function<void(LoginTest&)> Password(std::string password) {
  return [password](LoginTest& t) { t.SetPassword(password); };
}
std::function<void(LoginTest&)> PasswordAnd(
    std::string password, std::function<void(LoginTest&)> more) {
  return [password, more](LoginTest& t) {
    t.SetPassword(password);
    more(t);
  };
}
// Lockout, Status, Mode and Faulty all set the scanner's password to "secret" before their own
// change.
std::function<void(LoginTest&)> Lockout(std::uint8_t lockout,
                                        std::uint8_t limit,
                                        std::uint8_t failures) {
  return PasswordAnd(
      "secret", [=](LoginTest& t) { t.SetLockout(lockout, limit, failures); });
}
std::function<void(LoginTest&)> Status(std::uint16_t fw_info,
                                       std::uint32_t last_err) {
  return PasswordAnd("secret", [=](LoginTest& t) {
    t.Configure([=](ScannerState& s) {
      s.status.wFWInfo = fw_info;
      s.status.dwLastErr = last_err;
    });
  });
}
std::function<void(LoginTest&)> Mode(std::uint32_t mode) {
  return PasswordAnd("secret", [=](LoginTest& t) {
    t.Configure([=](ScannerState& s) { s.login.login_mode = mode; });
  });
}
std::function<void(LoginTest&)> Faulty(Fault fault) {
  return PasswordAnd(
      "secret", [=](LoginTest& t) { t.scanner_.engine().AddFault(fault); });
}

// The connection closes, before any byte, at one phase of a LOGIN_FUNCTION.
Fault LoginPhaseLost(std::uint16_t parameter, FaultPhase phase) {
  // kClose with 0 bytes drops the connection before anything of that phase crosses it.
  Fault f;
  f.command = LOGIN_FUNCTION;
  f.parameter = parameter;
  f.phase = phase;
  f.action = FaultAction::kClose;
  f.bytes = 0;
  return f;
}

// The reply to the answer is lost: the scanner took the answer, but no
// verdict reached the tool, so the login is not accepted.
Fault AnswerReplyLost() { return LoginPhaseLost(3, FaultPhase::kReply); }

// The challenge never arrives: zeros decipher to nothing, and the scanner
// rejects the answer.
Fault ChallengeLost() { return LoginPhaseLost(2, FaultPhase::kDataToHost); }

// Worked lockout cases: with the rule on (1) and a limit of 5, five failures stop the login after
// the two status queries. Four failures, or the rule off (0) with nine, still let the login
// through. A busy scanner, or one reporting LOGIN_REJECTED, ends as kNotReady after the first
// status query. Login modes 0 and 2 skip the challenge and answer and go straight to the lock
// record.
INSTANTIATE_TEST_SUITE_P(
    Scanner, LoginScenario,
    ::testing::Values(
        Scenario{"RightPassword", Password("secret"), "secret",
                 LoginOutcome::kOk, "", kAccepted},
        Scenario{"WrongPassword", Password("secret"), "Secret",
                 LoginOutcome::kWrongPassword, kWrong, kRejected},
        Scenario{"EmptyPasswordAccepted", Password(""), "", LoginOutcome::kOk,
                 "", kAccepted},
        Scenario{"EmptyPasswordRejected", Password("secret"), "",
                 LoginOutcome::kWrongPassword, kWrong, kRejected},
        Scenario{"LongPasswordAccepted", Password(kLong), kLong,
                 LoginOutcome::kOk, "", kAccepted},
        // Same first 40 bytes: the key and the hash take the whole password,
        // so the answer fails; the lock record, cut to 40, matches.
        Scenario{"LongPasswordOtherTail", Password(kLong), kLongOtherTail,
                 LoginOutcome::kWrongPassword, kLockFailedWrong, kRejected},
        Scenario{"LockedOutAtLimit",
                 Lockout(1, 5, 5),
                 "secret",
                 LoginOutcome::kLockedOut,
                 "Failed to Login, account locked out. Please try again "
                 "later.",
                 {kStatus, kStatusExt}},
        Scenario{"BelowLimitTried", Lockout(1, 5, 4), "secret",
                 LoginOutcome::kOk, "", kAccepted},
        Scenario{"RuleOffTried", Lockout(0, 5, 9), "secret", LoginOutcome::kOk,
                 "", kAccepted},
        Scenario{"ReadyWithLoginError",
                 Status(0, LOGIN_REJECTED),
                 "secret",
                 LoginOutcome::kNotReady,
                 "",
                 {kStatus}},
        Scenario{"Busy",
                 Status(SCANNER_STATUS_BUSY, 0),
                 "secret",
                 LoginOutcome::kNotReady,
                 "",
                 {kStatus}},
        Scenario{"LoginMode0",
                 Mode(0),
                 "Secret",
                 LoginOutcome::kWrongPassword,
                 kWrong,
                 {kStatus, kStatusExt, kMode, kLockRecord, kAttemptId}},
        Scenario{"LoginMode2",
                 Mode(2),
                 "secret",
                 LoginOutcome::kWrongPassword,
                 kLockFailedWrong,
                 {kStatus, kStatusExt, kMode, kLockRecord, kAttemptId}},
        // No verdict reached the tool: the scanner did not answer the login,
        // so no lock record follows.
        Scenario{"AnswerReplyLost", Faulty(AnswerReplyLost()), "secret",
                 LoginOutcome::kNotFound, "", kAccepted},
        Scenario{"LoginModeLost",
                 Faulty(LoginPhaseLost(1, FaultPhase::kDataToHost)),
                 "secret",
                 LoginOutcome::kNotFound,
                 "",
                 {kStatus, kStatusExt, kMode}},
        // No status reply: nothing of the login follows.
        Scenario{"SilentAfterAccept",
                 Faulty(Fault{GET_DEVICE_STATUS,
                              {},
                              FaultPhase::kReply,
                              FaultAction::kSilent}),
                 "secret",
                 LoginOutcome::kNotFound,
                 kGetDeviceStatusFailedText,
                 {kStatus}},
        Scenario{"RefusesConnections",
                 PasswordAnd("secret",
                             [](LoginTest& test) {
                               // Every connection is refused, so not even the status query arrives
                               // and the command list stays empty.
                               test.scanner_.engine().SetRefuseConnections(
                                   true);
                             }),
                 "secret",
                 LoginOutcome::kNotFound,
                 kGetDeviceStatusFailedText,
                 {}},
        Scenario{"ChallengeLost", Faulty(ChallengeLost()), "secret",
                 LoginOutcome::kWrongPassword, kLockFailedWrong, kRejected}),
    [](const auto& case_info) { return case_info.param.name; });

TEST_F(LoginTest, UnreachableScannerIsNotFound) {
  // Nothing listens on this loopback address: every connect is refused.
  EXPECT_EQ(LoginToDevice(context_, "127.0.0.254", LoginPassword("secret")),
            LoginOutcome::kNotFound);
  // The failed status query is the only thing the tool reports.
  EXPECT_EQ(console_.Text(), "Get Device Status Failed!");
}

// A host on the scanner's port that accepts every connection and reads
// all it is sent, answering nothing.
class ListeningHost {
 public:
  // Listens on a loopback port the system picks, with a backlog of 8, and points the scanner port
  // at it before the serving thread starts.
  ListeningHost() {
    EXPECT_TRUE(platform::StartSockets());
    listener_ = platform::ListenTcp(platform::kLoopbackAddress, 0, 8);
    port_.emplace(platform::LocalPort(listener_));
    thread_ = std::thread([this] { Serve(); });
  }
  // stop_ is set before the join, so Serve's 20 ms waits notice it; the listener is closed only
  // after the thread has ended.
  ~ListeningHost() {
    stop_ = true;
    thread_.join();
    platform::CloseSocket(listener_);
    platform::StopSockets();
  }
  // Everything received so far, over all connections.
  std::string Received() {
    std::lock_guard lock(mutex_);
    return received_;
  }
  int Accepted() {
    std::lock_guard lock(mutex_);
    return accepted_;
  }

 private:
  // Serves one connection at a time. Accept waits at most 20 ms so stop_ is rechecked, and each
  // peer is read until it closes, a receive fails, or stop_ is set.
  void Serve() {
    while (!stop_) {
      const platform::SocketHandle peer = platform::AcceptTcp(listener_, 20);
      if (peer == platform::kInvalidSocket) continue;
      {
        std::lock_guard lock(mutex_);
        ++accepted_;
      }
      std::uint8_t buffer[512];
      while (!stop_) {
        if (!platform::WaitReadable(peer, 20)) continue;
        const std::int64_t count =
            platform::Receive(peer, buffer, sizeof buffer);
        // A count of 0 means the peer closed, and a negative count means the receive failed;
        // either ends this connection.
        if (count <= 0) break;
        std::lock_guard lock(mutex_);
        received_.append(reinterpret_cast<const char*>(buffer),
                         static_cast<std::size_t>(count));
      }
      platform::CloseSocket(peer);
    }
  }

  platform::SocketHandle listener_ = platform::kInvalidSocket;
  std::optional<link::ScopedScannerTcpPort> port_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string received_;
  int accepted_ = 0;
  std::thread thread_;
};

TEST(LoginToAListener, NeverSendsThePassword) {
  const std::string password = "fleet-password-1234";
  ListeningHost host;
  ConsoleCapture console;
  // The host never answers, so the compressed scale lets the tool's reply wait run out quickly.
  platform::Clock::SetScale(100.0);  // the 12 s reply limit in 120 ms
  LoginContext context;
  EXPECT_EQ(LoginToDevice(context, "127.0.0.1", LoginPassword(password)),
            LoginOutcome::kNotFound);
  platform::Clock::SetScale(1.0);
  EXPECT_EQ(console.Text(), "Get Device Status Failed!");
  // The status query's block is all it heard.
  EXPECT_EQ(host.Accepted(), 1);
  // 16 bytes is one command block, so nothing after the status query was sent.
  EXPECT_EQ(host.Received().size(), 16u);
  // Searching for the first 8 characters catches the password even if only part of it went out.
  EXPECT_EQ(host.Received().find(password.substr(0, 8)), std::string::npos);
}

TEST_F(LoginTest, UsbDeviceIsNeverLoggedIn) {
  SetPassword("secret");
  // A USB address ends after the status query with kUsb; no login command is sent.
  EXPECT_EQ(LoginToDevice(context_, "USB", LoginPassword("secret")),
            LoginOutcome::kUsb);
  EXPECT_EQ(Sent(), Commands{kStatus});
}

TEST_F(LoginTest, AnswerIsA305ByteSaltedTextOfFiveLines) {
  SetPassword("secret");
  ASSERT_EQ(Login("secret"), LoginOutcome::kOk);
  const auto answers = DataOf(LOGIN_FUNCTION, 3);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].block.dwLength, kLoginAnswerTextSize);
  const std::string text(answers[0].bytes.begin(), answers[0].bytes.end());
  ASSERT_EQ(text.size(), kLoginAnswerTextSize);
  // Line feeds every 65 characters from index 64, with the last at 304, end five lines totalling
  // 305.
  for (std::size_t end : {64u, 129u, 194u, 259u, 304u}) {
    EXPECT_EQ(text[end], '\n') << end;
  }
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5);
}

TEST_F(LoginTest, ScannerTakesEachChallengeOnce) {
  SetPassword("secret");
  ASSERT_EQ(Login("secret"), LoginOutcome::kOk);
  const auto answers = DataOf(LOGIN_FUNCTION, 3);
  ASSERT_EQ(answers.size(), 1u);
  const std::string replayed(answers[0].bytes.begin(), answers[0].bytes.end());
  StatusReply reply{};
  // Sends the recorded answer again on the same context; the scanner has already used that
  // challenge, so it reports LOGIN_REJECTED.
  ASSERT_TRUE(SendLoginAnswer(context_, Address(), replayed, reply));
  EXPECT_EQ(DecodeDeviceStatus(reply.data()).dwLastErr, LOGIN_REJECTED);
}

TEST_F(LoginTest, LockOutRuleHoldsAcrossLogins) {
  SetPassword("secret");
  // Rule on, limit 3, no failures yet.
  SetLockout(1, 3, 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Login("wrong"), LoginOutcome::kWrongPassword) << i;
  }
  EXPECT_EQ(State().status_ext.bLoginFailures, 3);
  // Locked out now, even with the right password, and nothing is tried.
  scanner_.engine().ClearRecord();
  EXPECT_EQ(Login("secret"), LoginOutcome::kLockedOut);
  EXPECT_EQ(Sent(), (Commands{kStatus, kStatusExt}));
}

TEST_F(LoginTest, AcceptedLoginClearsTheFailures) {
  SetPassword("secret");
  SetLockout(1, 5, 0);
  EXPECT_EQ(Login("wrong"), LoginOutcome::kWrongPassword);
  EXPECT_EQ(State().status_ext.bLoginFailures, 1);
  EXPECT_EQ(Login("secret"), LoginOutcome::kOk);
  // The accepted login resets the failure count from 1 to 0.
  EXPECT_EQ(State().status_ext.bLoginFailures, 0);
}

TEST_F(LoginTest, RejectionsSendLockRecordsWithFreshAttemptIds) {
  SetPassword("secret");
  EXPECT_EQ(Login(""), LoginOutcome::kWrongPassword);
  EXPECT_EQ(Login(kLong), LoginOutcome::kWrongPassword);
  // Each rejected login leaves 7 blocks and 3 data phases; the last data
  // phase is taken after the tool has moved on.
  ASSERT_TRUE(scanner_.engine().WaitForRecord(20, 10000));
  const ScannerState state = State();
  ASSERT_EQ(state.login.lock_records.size(), 2u);
  ASSERT_EQ(state.login.attempt_ids.size(), 2u);
  EXPECT_NE(state.login.attempt_ids[0], state.login.attempt_ids[1]);
  for (std::size_t i = 0; i < 2; ++i) {
    const auto& record = state.login.lock_records[i];
    ASSERT_EQ(record.size(), kLockRecordSize);
    ASSERT_EQ(state.login.attempt_ids[i].size(), kAttemptIdSize);
    // Each lock record starts with the attempt id sent for that same login.
    EXPECT_TRUE(std::equal(record.begin(), record.begin() + 40,
                           state.login.attempt_ids[i].begin()));
  }
  // The empty password pads to 40 zeros, and kLong is cut to its first 40 bytes.
  EXPECT_EQ(std::string(state.login.lock_records[0].begin() + 40,
                        state.login.lock_records[0].end()),
            std::string(40, '\0'));
  EXPECT_EQ(std::string(state.login.lock_records[1].begin() + 40,
                        state.login.lock_records[1].end()),
            std::string(40, 'L'));
}

}  // namespace
}  // namespace refloq::protocol
