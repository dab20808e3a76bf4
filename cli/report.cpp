/*
 * Formats every command's output. EscapeControls and OneLine keep scanner texts from acting on a
 * terminal, and Reporter writes text or JSON lines, holding one mutex per line so that lines from
 * several threads never interleave.
 */
#include "cli/report.h"

#include <cstdint>
#include <cstdio>

namespace refloq::cli {
namespace {

void AppendEscape(std::string& out, const char* format, unsigned value) {
  char escape[8];
  std::snprintf(escape, sizeof escape, format, value);
  out += escape;
}

// The length of the well-formed UTF-8 sequence at the start of `text`
// (shortest form, no surrogates, at most U+10FFFF); 0 when there is none.
std::size_t SequenceLength(std::string_view text) {
  const auto byte = [&text](std::size_t i) {
    return static_cast<std::uint8_t>(text[i]);
  };
  const std::uint8_t lead = byte(0);
  std::size_t length = 0;
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  // Leads 0xC0, 0xC1 and 0xF5 and above only start overlong or out-of-range forms, and bare
  // continuation bytes start nothing; all of these return 0.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // After 0xE0 a second byte below 0xA0 would be an overlong form; after 0xED a second byte
    // above 0x9F would be a surrogate (U+D800 to U+DFFF).
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    // Likewise 0xF0 needs at least 0x90 to avoid overlong forms, and 0xF4 at most 0x8F to stay
    // within U+10FFFF.
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text counts as malformed.
  if (text.size() < length) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

}  // namespace

std::string EscapeControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const auto byte = static_cast<std::uint8_t>(text.front());
    if (byte < 0x80) {
      if ((byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') ||
          byte == 0x7F) {
        AppendEscape(out, "\\x%02x", byte);
      } else {
        out += text.front();
      }
      text.remove_prefix(1);
      continue;
    }
    const std::size_t length = SequenceLength(text);
    if (length == 0) {
      // Only the lead byte is escaped, and the bytes after it are examined afresh, so a valid
      // character right after a stray byte survives.
      AppendEscape(out, "\\x%02x", byte);  // not UTF-8
      text.remove_prefix(1);
      continue;
    }
    if (length == 2 && byte == 0xC2 &&
        static_cast<std::uint8_t>(text[1]) <= 0x9F) {
      // U+0080 to U+009F: the C1 controls (CSI among them).
      AppendEscape(out, "\\u%04x", static_cast<std::uint8_t>(text[1]));
    } else {
      out.append(text.substr(0, length));
    }
    text.remove_prefix(length);
  }
  return out;
}

std::string OneLine(std::string_view text) {
  std::string line = EscapeControls(text);
  // This runs after escaping, so a tab stays as it is while a line feed or carriage return becomes
  // a space.
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return line;
}

Reporter::Reporter(std::ostream& out, std::ostream& err, bool json)
    : out_(out), err_(err), json_(json) {}

// Callers already hold mutex_; this function does not lock.
void Reporter::WriteJson(const nlohmann::json& object) {
  // Texts from a language library might hold bytes that are not UTF-8;
  // replacing them keeps every line valid JSON instead of throwing.
  out_ << object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
       << '\n'
       << std::flush;
}

void Reporter::Row(std::string_view address, std::string_view text,
                   nlohmann::json fields) {
  std::lock_guard lock(mutex_);
  if (json_) {
    nlohmann::json object = {{"address", address}, {"text", text}};
    // update overwrites existing keys, so fields may replace "address" or "text".
    object.update(fields);
    WriteJson(object);
  } else {
    out_ << OneLine(address) << '\t' << OneLine(text) << '\n' << std::flush;
  }
}

void Reporter::Result(std::string_view text, nlohmann::json fields) {
  std::lock_guard lock(mutex_);
  if (json_) {
    // JSON mode writes only fields; text is not added.
    WriteJson(fields);
  } else {
    // Only EscapeControls is applied here, so a multi-line result stays multi-line.
    out_ << EscapeControls(text) << '\n' << std::flush;
  }
}

void Reporter::Message(std::string_view text, nlohmann::json fields) {
  std::lock_guard lock(mutex_);
  if (json_) {
    nlohmann::json object = {{"message", text}};
    object.update(fields);
    WriteJson(object);
  } else {
    err_ << OneLine(text) << '\n' << std::flush;
  }
}

void Reporter::Error(std::string_view kind, std::string_view message) {
  std::lock_guard lock(mutex_);
  err_ << "refloq-cli: " << OneLine(message) << '\n' << std::flush;
  if (json_) WriteJson({{"error", kind}, {"message", message}});
}

void Reporter::Notice(std::string_view text) {
  std::lock_guard lock(mutex_);
  err_ << "refloq-cli: " << OneLine(text) << '\n' << std::flush;
}

void Reporter::Event(const nlohmann::json& object) {
  if (!json_) return;
  std::lock_guard lock(mutex_);
  WriteJson(object);
}

void Reporter::WriteRaw(std::string_view text) {
  std::lock_guard lock(mutex_);
  // No escaping happens here; the live table passes rows that went through OneLine, plus its own
  // cursor escapes.
  out_ << text << std::flush;
}

}  // namespace refloq::cli
