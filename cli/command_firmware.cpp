// refloq-cli firmware [--package FILE]: loads and deciphers the firmware
// image as "Update Start" does and prints what the scanners would receive.
#include <CLI/CLI.hpp>

#include "cli/background_sha256.h"
#include "cli/command.h"
#include "cli/commands.h"
#include "cli/exit_code.h"
#include "cli/image_source.h"

namespace refloq::cli {
namespace {

class FirmwareCommand : public Command {
 public:
  CLI::App* Define(CLI::App& app) override {
    CLI::App* sub = app.add_subcommand(
        "firmware",
        "load and decipher the built-in firmware container (or FILE); "
        "prints the payload's length and SHA-256");
    sub->add_option("--package", package_,
                    "a firmware container file to use instead");
    return sub;
  }

  int Run(Context& context) override {
    // The payload is hashed piece by piece alongside its deciphering; the
    // hash thread starts first, so it is ready when the first piece is.
    BackgroundSha256 hash;
    ImageSource source;
    if (!source.Prepare(context, package_)) return kExitUsage;
    firmware::FirmwareImage image;
    const firmware::FirmwareStatus loaded = source.Load(context, image, &hash);
    if (!loaded) {
      const firmware::FirmwareCause cause = loaded.cause();
      const std::string text = context.ui(ImageSource::FailureTextId(cause));
      const bool missing = cause == firmware::FirmwareCause::kMissing;
      context.report.Result(
          text, {{"error", missing ? "missing" : "corrupted"}, {"text", text}});
      return kExitFailed;
    }
    const auto bytes = image.Bytes();
    const std::string sha256 = hash.HexDigestOf(bytes);
    context.report.Result(
        "length " + std::to_string(bytes.size()) + "\nsha256 " + sha256,
        {{"length", bytes.size()}, {"sha256", sha256}});
    return kExitDone;
  }

 private:
  std::string package_;
};

}  // namespace

std::unique_ptr<Command> MakeFirmwareCommand() {
  return std::make_unique<FirmwareCommand>();
}

}  // namespace refloq::cli
