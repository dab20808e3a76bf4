// Writes the seed corpora of device_reply_fuzz, login_text_fuzz,
// probe_match_fuzz, search_listen_fuzz and link_reply_fuzz into
// <root>/<harness>/ with our own encoders: replies and records a scanner sends
// in the states an update meets, login texts enciphered with fixed salts (so
// that a second run writes the same bytes), and the simulated scanner's
// ProbeMatch answers (alone, and as a search's stream of datagrams), and the
// link's reply streams.
//   fuzz_seed_writer <corpus root>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "protocol/device_records.h"
#include "protocol/device_status.h"
#include "protocol/login_answer.h"
#include "protocol/login_hex.h"
#include "protocol/login_salted_text.h"
#include "sim/wsd_messages.h"

namespace {

using namespace refloq::protocol;
namespace fs = std::filesystem;

using Bytes = std::vector<std::uint8_t>;

void Append(Bytes& out, std::span<const std::uint8_t> part) {
  out.insert(out.end(), part.begin(), part.end());
}

Bytes TextBytes(const std::string& text) { return {text.begin(), text.end()}; }

bool WriteFile(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

struct ReplySeed {
  const char* name;
  sKestoDeviceStatus status;
  sKestoDeviceStatusExt ext;
  const char* uuid;
  std::uint32_t info1;
  FirmwareInfo firmware;
  // 0: no extended record; otherwise its permission byte + 1.
  int extended;
};

Bytes ReplyInput(const ReplySeed& seed) {
  Bytes input;
  Append(input, EncodeDeviceStatus(seed.status));
  Append(input, EncodeDeviceStatusExt(seed.ext));
  Append(input, EncodeUuidText(seed.uuid));
  Append(input, MakeInfoRecord1(seed.info1));
  Append(input, MakeFirmwareInfoRecord(seed.firmware));
  if (seed.extended != 0) {
    Append(input, MakeExtendedInfoRecord(
                      static_cast<std::uint8_t>(seed.extended - 1)));
  }
  return input;
}

bool WriteReplySeeds(const fs::path& dir) {
  const std::uint32_t v226 = MakeVersion(2, 26);
  const ReplySeed seeds[] = {
      {"ready",
       {},
       {5, 0, 1},
       "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0",
       35,
       {v226, 0x18051B0A},
       2},
      {"ready-guarded",
       {},
       {5, 5, 1},
       "11111111-2222-3333-4444-555555555555",
       34,
       {v226, 0x18051B0A},
       1},
      {"asleep",
       {0, SCANNER_STATUS_READY, 0, 1},
       {},
       "A",
       0,
       {MakeVersion(2, 5), 0x17010101},
       0},
      {"updating", {0, SCANNER_STATUS_UPDATING, 42, 0}, {}, "", 0, {}, 0},
      {"update-failed",
       {LAST_ERR_UPDATE_FAILED, SCANNER_STATUS_UPDATING, 0, 0},
       {},
       "",
       0,
       {},
       0},
      {"recovery", {0, SCANNER_STATUS_RECOVERY, 0, 0}, {}, "", 0, {}, 0},
      {"busy", {0, SCANNER_STATUS_BUSY, 0, 0}, {}, "", 0, {}, 0},
      {"latin1-uuid",
       {},
       {},
       "\xC4\xD6-\xFF\x80 0123456789abcdef0123456789ab",
       0,
       {},
       0},
  };
  for (const ReplySeed& seed : seeds) {
    if (!WriteFile(dir / seed.name, ReplyInput(seed))) return false;
  }
  return true;
}

// Mode byte, password length, password, text: the login harness's input.
Bytes LoginInput(std::uint8_t mode, const std::string& password,
                 std::span<const std::uint8_t> text) {
  Bytes input{mode, static_cast<std::uint8_t>(password.size())};
  Append(input, TextBytes(password));
  Append(input, text);
  return input;
}

bool WriteLoginSeeds(const fs::path& dir) {
  const std::array<std::uint8_t, kSaltSize> salt{1, 2, 3, 4, 5, 6, 7, 8};
  bool ok = true;
  for (const std::string password : {"secret", "", "a much longer password"}) {
    const LoginPassword key(password);
    ChallengeValue value{};
    for (std::size_t i = 0; i < value.size(); ++i) {
      value[i] = static_cast<std::uint8_t>('a' + i % 26);
    }
    const Bytes challenge =
        TextBytes(EncryptSaltedTextWithSalt(value, key, salt));
    const HexText nonce = HexSha256(value);
    const LoginAnswer answer = BuildLoginAnswer(value, nonce, key);
    const Bytes answer_text =
        TextBytes(EncryptSaltedTextWithSalt(answer, key, salt));
    const std::string tag = password.empty()      ? "empty-password"
                            : password.size() > 6 ? "long-password"
                                                  : "password";
    ok = ok && WriteFile(dir / ("challenge-" + tag),
                         LoginInput(0, password, challenge));
    ok = ok && WriteFile(dir / ("answer-" + tag),
                         LoginInput(1, password, answer_text));
    ok = ok && WriteFile(dir / ("decode-" + tag),
                         LoginInput(3, password, answer_text));
  }
  const Bytes plain = TextBytes(
      "01234567"
      "a plaintext of some length\n");
  ok = ok && WriteFile(dir / "plaintext", LoginInput(2, "secret", plain));
  return ok;
}

// The harness's fixed MessageID, and one it is given after a '#'.
bool WriteProbeMatchSeeds(const fs::path& dir) {
  const std::string fixed_id = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";
  const std::string given_id = "6B29FC40-CA47-1067-B31D-00DD010662DA";
  refloq::sim::ProbeMatchFields fields;
  fields.relates_to = fixed_id;
  fields.message_id = "11111111-2222-3333-4444-555555555555";
  fields.endpoint = "a1b2c3d4-0000-1111-2222-333344445555";
  fields.address = "127.0.0.2";
  fields.model = "QLM-8800Z";
  bool ok =
      WriteFile(dir / "match", TextBytes(refloq::sim::BuildProbeMatch(fields)));
  fields.model = "another model";
  ok = ok && WriteFile(dir / "other-model",
                       TextBytes(refloq::sim::BuildProbeMatch(fields)));
  fields.relates_to = given_id;
  fields.model = "QLM-8800Z";
  ok = ok && WriteFile(dir / "anchored-match",
                       TextBytes("#" + given_id +
                                 refloq::sim::BuildProbeMatch(fields)));
  return ok;
}

// A search's datagrams, each after its two-byte big-endian length: answers
// of the harness's MessageID at an address, again at another spelling of
// it, at "USB", and another model's.
bool WriteSearchListenSeeds(const fs::path& dir) {
  refloq::sim::ProbeMatchFields fields;
  fields.relates_to = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";
  fields.message_id = "11111111-2222-3333-4444-555555555555";
  fields.endpoint = "a1b2c3d4-0000-1111-2222-333344445555";
  fields.model = "QLM-8800Z";
  Bytes stream;
  const auto add = [&](const std::string& address, const std::string& model) {
    fields.address = address;
    fields.model = model;
    const std::string answer = refloq::sim::BuildProbeMatch(fields);
    stream.push_back(static_cast<std::uint8_t>(answer.size() >> 8));
    stream.push_back(static_cast<std::uint8_t>(answer.size()));
    Append(stream, TextBytes(answer));
  };
  add("10.0.0.7", "QLM-8800Z");
  bool ok = WriteFile(dir / "one-answer", stream);
  add("010.000.0.7", "qlm-8800z");
  add("USB", "QLM-8800Z");
  add("10.0.0.8", "QLM-8800");
  ok = ok && WriteFile(dir / "four-answers", stream);
  return ok;
}

// The link's byte streams: operation, transport (and TCP piece size),
// data length, then a status reply over TCP in pieces of 5, the same from
// one USB read, after a short read, and a data phase of 40 bytes.
bool WriteLinkReplySeeds(const fs::path& dir) {
  sKestoDeviceStatus status{};
  status.wFWInfo = 4;
  const auto reply = EncodeDeviceStatus(status);
  Bytes tcp = {0, 4 << 1, 0, 0};
  Append(tcp, reply);
  Bytes usb = {0, 1, 0, 0, 2, 32};
  Append(usb, reply);
  Bytes usb_short = {0, 1, 0, 0, 2, 10};
  Append(usb_short, std::span(reply).first(10));
  usb_short.insert(usb_short.end(), {2, 32});
  Append(usb_short, reply);
  Bytes data = {2, 0, 0, 39};
  Append(data, EncodeUuidText("{1234ABCD-0000-0000-0000-000000000001}"));
  return WriteFile(dir / "tcp-reply", tcp) &&
         WriteFile(dir / "usb-reply", usb) &&
         WriteFile(dir / "usb-short-read", usb_short) &&
         WriteFile(dir / "tcp-data", data);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seed_writer <corpus root>\n");
    return 2;
  }
  const fs::path root = argv[1];
  const fs::path replies = root / "device_reply_fuzz";
  const fs::path login = root / "login_text_fuzz";
  const fs::path probe = root / "probe_match_fuzz";
  const fs::path listen = root / "search_listen_fuzz";
  const fs::path link = root / "link_reply_fuzz";
  std::error_code error;
  for (const fs::path& dir : {replies, login, probe, listen, link}) {
    fs::create_directories(dir, error);
  }
  if (!WriteReplySeeds(replies) || !WriteLoginSeeds(login) ||
      !WriteProbeMatchSeeds(probe) || !WriteSearchListenSeeds(listen) ||
      !WriteLinkReplySeeds(link)) {
    std::fprintf(stderr, "fuzz_seed_writer: cannot write under %s\n",
                 root.string().c_str());
    return 1;
  }
  return 0;
}
