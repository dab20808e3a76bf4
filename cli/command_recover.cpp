// refloq-cli recover: the window's hidden "Recover FW" button, the
// recovery job on the USB scanner with the program's own firmware.
#include <CLI/CLI.hpp>

#include "cli/command.h"
#include "cli/command_engine.h"
#include "cli/commands.h"
#include "cli/exit_code.h"
#include "cli/image_source.h"
#include "cli/job_stop.h"
#include "cli/run_printer.h"

namespace refloq::cli {
namespace {

class RecoverCommand : public Command {
 public:
  CLI::App* Define(CLI::App& app) override {
    CLI::App* sub = app.add_subcommand(
        "recover",
        "write the built-in firmware into the USB scanner in recovery mode "
        "(the Recover FW job); prints USB<TAB>TEXT for each status text");
    sub->add_option("--trace", trace_file_,
                    "write the job's step lines and texts to FILE")
        ->type_name("FILE");
    return sub;
  }

  int Run(Context& context) override {
    const link::DeviceAddress usb = link::DeviceAddress::Usb();
    RunPrinter printer(context, {usb}, /*live=*/false);
    const auto engine = OpenCommandEngine(context, trace_file_, printer);
    if (!engine) return kExitUsage;
    // The image "update" would send (the package file the settings name,
    // or the program's own), as the window's Recover FW loads it.
    firmware::FirmwareImage image;
    const firmware::FirmwareStatus loaded =
        context.services.load_firmware
            ? context.services.load_firmware(image, nullptr)
            : Fail(firmware::FirmwareCause::kMissing);
    if (!loaded) {
      printer.PrintFinal(usb, 0, ImageSource::FailureTextId(loaded.cause()));
      return kExitFailed;
    }
    {
      const JobStop stop(context, *engine);
      engine->RecoverFw({image.Bytes(), image.data});
      image.Release();
      engine->WaitUntilIdle();
      engine->Close();
    }
    const auto job = printer.Of(usb);
    if (!job || !job->ended_final) {
      context.report.Error("recover", "the recovery job could not start");
      return kExitFailed;
    }
    return job->outcome == engine::JobOutcome::kSucceeded ? kExitDone
                                                          : kExitFailed;
  }

 private:
  std::string trace_file_;
};

}  // namespace

std::unique_ptr<Command> MakeRecoverCommand() {
  return std::make_unique<RecoverCommand>();
}

}  // namespace refloq::cli
