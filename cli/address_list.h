#pragma once
// The scanners a command works on: addresses on the command line and, with
// --addresses FILE, one per line of a file ("-": standard input).  Every
// address is checked before anything is sent; a bad one is a usage error
// (exit 2) that names it, and for a file its line number.
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command.h"
#include "link/device_address.h"

namespace refloq::cli {

// Why an address file was refused: the line (from 1) and what is wrong.
struct AddressFileError {
  int line = 0;
  std::string message;
};

// Reads one address per line: blank lines and everything from a '#' on
// are ignored, spaces and a carriage return around an address too.  Each
// address must be "USB" or dotted IPv4.  False with `error` set at the
// first bad line; `addresses` then holds the good ones before it.
bool ReadAddressLines(std::istream& in,
                      std::vector<link::DeviceAddress>& addresses,
                      AddressFileError& error);

class AddressList {
 public:
  // Adds ADDRESS... and --addresses FILE to the subcommand.
  void Define(CLI::App* sub, const std::string& positional_help);

  // Reads the file (when given) after the command line's addresses and
  // checks them all, and that none is given twice when `distinct`.
  // `stdin_taken`: the password comes from standard input, so the file
  // cannot.  False with the error reported: exit kExitUsage.
  bool Resolve(Context& context, bool stdin_taken, bool distinct,
               bool required = true);
  // With a password the commands log in only to scanners the user named:
  // false, with the error reported (exit kExitUsage), when
  // `password_given` and no address was given (ADDRESS... or --addresses;
  // `named_elsewhere`: the scanners come from a file the user named, such
  // as a report to retry).  Called after Resolve and before the password
  // is read.
  bool CheckPasswordTargets(Context& context, bool password_given,
                            bool named_elsewhere = false) const;

  // Adds an address from elsewhere (a report to retry); false when it is
  // already there.
  bool Add(const link::DeviceAddress& address);

  // Whether any address or a file was given on the command line.
  bool Given() const {
    return !texts_.empty() || !addresses_.empty() || !file_.empty();
  }
  // After Resolve: the addresses of the command line, the file's, and
  // those added.
  const std::vector<link::DeviceAddress>& addresses() const {
    return addresses_;
  }
  bool from_file() const { return !file_.empty(); }

 private:
  std::vector<std::string> texts_;  // ADDRESS... as given
  std::vector<link::DeviceAddress> addresses_;
  std::string file_;
};

}  // namespace refloq::cli
