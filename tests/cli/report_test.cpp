// Output lines: ADDRESS<TAB>TEXT for people, one JSON object per line for
// scripts.
#include "cli/report.h"

#include <gtest/gtest.h>

#include <sstream>

namespace refloq::cli {
namespace {

// A text-mode Reporter writes a row to out as ADDRESS, a tab and the text, and a message to err;
// judging by the expected output, an event writes nothing in text mode.
TEST(Report, TextRowIsOneLine) {
  std::ostringstream out, err;
  Reporter report(out, err, false);
  report.Row("192.168.0.20",
             "Firmware Update Unsuccessful\nIncorrect password");
  report.Message("Add IP Address Success.");
  report.Event({{"event", "end"}});
  // The newline in the row's text is replaced by a single space.
  EXPECT_EQ(out.str(),
            "192.168.0.20\tFirmware Update Unsuccessful Incorrect password\n");
  EXPECT_EQ(err.str(), "Add IP Address Success.\n");
}

// In JSON mode every call writes one object per line to out, and err stays empty.
TEST(Report, JsonLinesParseAndKeepTheText) {
  std::ostringstream out, err;
  Reporter report(out, err, true);
  // The extra fields are merged into the row's object beside address and text.
  report.Row("USB", "a\nb", {{"state", "ready"}});
  report.Message("Device Not Found.  Please Check.");
  report.Row("10.0.0.1", std::string("bad \xff byte"));
  std::istringstream lines(out.str());
  std::vector<nlohmann::json> objects;
  for (std::string line; std::getline(lines, line);) {
    objects.push_back(nlohmann::json::parse(line));
  }
  ASSERT_EQ(objects.size(), 3u);
  EXPECT_EQ(objects[0].at("address"), "USB");
  EXPECT_EQ(objects[0].at("text"), "a\nb");
  EXPECT_EQ(objects[0].at("state"), "ready");
  EXPECT_EQ(objects[1].at("message"), "Device Not Found.  Please Check.");
  EXPECT_EQ(objects[2].at("text"), "bad \xEF\xBF\xBD byte");
  EXPECT_TRUE(err.str().empty());
}

// A scanner's bytes (its UUID, its texts) reach a terminal only as
// escapes: no cursor movement, no colours, no title change.
TEST(Report, ControlBytesAreShownEscaped) {
  const struct {
    const char* name;
    std::string text;
    std::string shown;  // EscapeControls
  } cases[] = {
      {"plain text and UTF-8 stay", "Success. \xE6\x88\x90\xE5\x8A\x9F",
       "Success. \xE6\x88\x90\xE5\x8A\x9F"},
      {"an escape sequence", "{1234\x1b[2J}", "{1234\\x1b[2J}"},
      {"a title change", "\x1b]0;owned\x07", "\\x1b]0;owned\\x07"},
      {"NUL, backspace and DEL", std::string("a\0b\bc\x7f", 6),
       "a\\x00b\\x08c\\x7f"},
      {"C1 control characters (CSI)",
       "x\xC2\x9B"
       "31mx",
       "x\\u009b31mx"},
      {"U+00A0 is no control", "\xC2\xA0", "\xC2\xA0"},
      {"a byte that is not UTF-8",
       "\x9B"
       "31m",
       "\\x9b31m"},
      {"a cut sequence", "\xE6\x88", "\\xe6\\x88"},
      {"an overlong form", "\xC0\x9B", "\\xc0\\x9b"},
      {"tab and line breaks stay", "a\tb\r\nc", "a\tb\r\nc"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EscapeControls(c.text), c.shown) << c.name;
  }
  // OneLine both escapes and turns CR LF into two spaces, so "\r\n" becomes "  ".
  EXPECT_EQ(OneLine("a\x1b[1mb\r\nc"), "a\\x1b[1mb  c");
}

// Rows, messages, notices and errors each escape control bytes in text mode.
TEST(Report, EveryTextLineEscapesControlBytes) {
  std::ostringstream out, err;
  Reporter report(out, err, false);
  report.Row("10.0.0.1", "skipped: the scanner there is {\x1b[31m}");
  report.Message("\x1b[2J");
  report.Notice("\x1b[2J");
  report.Error("report", "\x1b[2J");
  EXPECT_EQ(out.str(), "10.0.0.1\tskipped: the scanner there is {\\x1b[31m}\n");
  // err gets three lines here, and none of them may hold a raw ESC byte.
  EXPECT_EQ(err.str().find('\x1b'), std::string::npos) << err.str();
  // JSON lines escape them their own way and keep the text as it was.
  std::ostringstream json_out;
  Reporter json(json_out, err, true);
  json.Row("10.0.0.1", "{\x1b[31m}");
  // The JSON encoder escapes the text itself, so the parsed text equals the raw input.
  EXPECT_EQ(nlohmann::json::parse(json_out.str()).at("text"), "{\x1b[31m}");
}

}  // namespace
}  // namespace refloq::cli
