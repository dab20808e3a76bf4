/*
 * Checks the trace file. AppendTraceLine appends each line as UTF-16LE text ending in CR LF to a
 * file in a temporary directory of the test's own. With the switch at 0 nothing is written, while
 * a ScopedTraceObserver still receives every line, including one whose file cannot be written.
 */
#include "link/trace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "link/command_exchange.h"
#include "tests/link/link_fixture.h"

namespace refloq::link::testing {
namespace {

namespace fs = std::filesystem;

// Reads the file as raw bytes, so the UTF-16LE zero bytes come back unchanged.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The UTF-16LE bytes of ASCII text.
std::string Utf16Le(std::string_view ascii) {
  // Pairing each byte with a zero byte gives its UTF-16LE unit, which holds only for ASCII text.
  std::string out;
  for (const char c : ascii) {
    out.push_back(c);
    out.push_back('\0');
  }
  return out;
}

class TraceFile : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    // The random seed and test name make the directory unique to this run and test; it is removed
    // before use and again in TearDown.
    dir_ =
        fs::temp_directory_path() /
        ("refloq-trace-" +
         std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    path_ = (dir_ / "trace.txt").string();
  }
  void TearDown() override {
    fs::remove_all(dir_);
    LinkTest::TearDown();
  }

  fs::path dir_;
  std::string path_;
};

TEST_F(TraceFile, OneSuccessfulSendWritesFourUtf16LeLines) {
  TcpTestPeer peer({Receive(64), AwaitClose()});
  ASSERT_TRUE(ConnectTo(peer));
  const auto data = Bytes(64);
  // The last argument 1 turns tracing on; one successful send writes four lines.
  ASSERT_TRUE(SendData(connection_, data.data(), 64, path_, 1));
  EXPECT_EQ(ReadAll(path_), Utf16Le("==>In send data do-while\r\n"
                                    "==>Send data start\r\n"
                                    "==>Send data end\r\n"
                                    "==>Out send data do-while\r\n"));
}

TEST_F(TraceFile, AppendsNonAsciiTextAsUtf16Units) {
  AppendTraceLine("==>步驟 \xF0\x9F\x93\xA0", path_, 1);  // U+1F4E0
  AppendTraceLine("==>x", path_, 1);
  // The expected bytes are literals with explicit lengths because they contain zero bytes that
  // would otherwise end the string.
  const std::string expected = std::string("=\0=\0>\0\x65\x6B\x5F\x9A \0", 12) +
                               std::string("\x3D\xD8\xE0\xDC\r\0\n\0", 8) +
                               Utf16Le("==>x\r\n");
  EXPECT_EQ(ReadAll(path_), expected);
}

TEST_F(TraceFile, SwitchZeroWritesNothingButTheObserverSeesTheLine) {
  std::vector<std::string> seen;
  {
    const ScopedTraceObserver observer(
        [&seen](std::string_view line) { seen.emplace_back(line); });
    AppendTraceLine("==>Send data start", path_, 0);
    // The path's directory does not exist; the observer still receives the line.
    AppendTraceLine("==>unwritable", (dir_ / "missing" / "t.txt").string(), 1);
  }
  // Neither call wrote the file: the first had the switch at 0 and the second wrote elsewhere.
  EXPECT_FALSE(fs::exists(path_));
  EXPECT_EQ(seen,
            (std::vector<std::string>{"==>Send data start", "==>unwritable"}));
}

}  // namespace
}  // namespace refloq::link::testing
