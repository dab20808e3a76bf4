/*
 * Gathers scanner addresses for a subcommand from positional arguments and an optional address
 * file or standard input. Define must register the options before parsing; Resolve runs
 * afterwards, appending file lines after the positional ones. Resolve then enforces the required
 * and distinct rules. ReadAddressLines removes a byte order mark, comments and blank space line by
 * line, and stops at the first bad address.
 */
#include "cli/address_list.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>

namespace refloq::cli {
namespace {

std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

std::string NotAnAddress(std::string_view address) {
  return "not a scanner address: \"" + std::string(address) +
         "\" (give \"USB\" or a dotted IPv4 address such as 192.168.0.20)";
}

// Parses the texts into `addresses`; reports the first that is not a
// scanner address, false then.
bool ParseAddresses(const std::vector<std::string>& texts,
                    std::vector<link::DeviceAddress>& addresses,
                    Reporter& report) {
  // Stops at the first bad text; addresses parsed before it stay in the vector.
  for (const auto& text : texts) {
    const auto address = link::DeviceAddress::Parse(text);
    if (!address) {
      report.Error("address", NotAnAddress(text));
      return false;
    }
    addresses.push_back(*address);
  }
  return true;
}

}  // namespace

bool ReadAddressLines(std::istream& in,
                      std::vector<link::DeviceAddress>& addresses,
                      AddressFileError& error) {
  // Every line is counted, blank and comment lines included, so the reported number matches the
  // file.
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    std::string_view text = line;
    // A file saved by a Windows editor may begin with a byte order mark.
    if (number == 1 && text.substr(0, 3) == "\xEF\xBB\xBF")
      text.remove_prefix(3);
    if (const auto hash = text.find('#'); hash != std::string_view::npos) {
      text = text.substr(0, hash);
    }
    text = Trim(text);
    if (text.empty()) continue;
    const auto address = link::DeviceAddress::Parse(text);
    // Addresses appended from earlier lines remain when this line fails.
    if (!address) {
      error = {number, NotAnAddress(text)};
      return false;
    }
    addresses.push_back(*address);
  }
  return true;
}

void AddressList::Define(CLI::App* sub, const std::string& positional_help) {
  sub->add_option("ADDRESS", texts_, positional_help);
  sub->add_option("--addresses", file_,
                  "read more addresses from FILE, one per line ('#' starts "
                  "a comment; '-' is standard input)")
      ->type_name("FILE");
}

// Duplicates are refused with false; the check is a linear scan.
bool AddressList::Add(const link::DeviceAddress& address) {
  if (std::find(addresses_.begin(), addresses_.end(), address) !=
      addresses_.end()) {
    return false;
  }
  addresses_.push_back(address);
  return true;
}

bool AddressList::CheckPasswordTargets(Context& context, bool password_given,
                                       bool named_elsewhere) const {
  // This reads only addresses_, so it sees just what Resolve has already gathered.
  if (!password_given || named_elsewhere || !addresses_.empty()) return true;
  context.report.Error(
      "usage",
      "--password-stdin needs the scanners to log in to (ADDRESS... or "
      "--addresses FILE): the password goes only to scanners named here, "
      "never to whatever answers a network search");
  return false;
}

bool AddressList::Resolve(Context& context, bool stdin_taken, bool distinct,
                          bool required) {
  // Positional texts are parsed first, so their addresses precede the file's.
  if (!ParseAddresses(texts_, addresses_, context.report)) return false;
  if (!file_.empty()) {
    AddressFileError error;
    bool read = false;
    if (file_ == "-") {
      // With the password arriving on standard input, reading addresses from it too would consume
      // that input.
      if (stdin_taken) {
        context.report.Error("address",
                             "--addresses - reads standard input, which "
                             "carries the password; give a file instead");
        return false;
      }
      read = ReadAddressLines(context.io.in, addresses_, error);
    } else {
      std::ifstream file(std::filesystem::u8path(file_));
      // A directory is rejected even if the stream happened to open.
      if (!file ||
          std::filesystem::is_directory(std::filesystem::u8path(file_))) {
        context.report.Error("address",
                             "cannot read the address file \"" + file_ + "\"");
        return false;
      }
      read = ReadAddressLines(file, addresses_, error);
    }
    if (!read) {
      // Reported as "FILE:LINE: message", for example "list.txt:4: not a scanner address: ...".
      context.report.Error("address", file_ + ":" + std::to_string(error.line) +
                                          ": " + error.message);
      return false;
    }
  }
  // Checked only after both sources are read, so a file alone can satisfy it.
  if (required && addresses_.empty()) {
    context.report.Error("usage", "no scanner address given");
    return false;
  }
  if (distinct) {
    // Only the first repeat in list order is reported; the set relies on DeviceAddress ordering.
    std::set<link::DeviceAddress> seen;
    for (const link::DeviceAddress& address : addresses_) {
      if (!seen.insert(address).second) {
        context.report.Error("address",
                             "\"" + address.Text() + "\" is given twice");
        return false;
      }
    }
  }
  return true;
}

}  // namespace refloq::cli
