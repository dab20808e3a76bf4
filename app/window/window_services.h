#pragma once
// What the window logic takes from the program around it: its texts, its
// settings and firmware source, the still-image service layer and the way
// workers start.  The Win32 program and refloq-cli fill it from the
// running program (WindowServicesOfProgram); the tests give their own.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/engine_context.h"
#include "engine/run_events.h"
#include "firmware/firmware_image.h"


namespace refloq::window {

struct WindowServices {
  // LoadUiString.
  engine::UiStringLoader ui;
  // The program's "FileVersion" text, for the title.
  std::string version_text;
  // Read at the window's start: "EnableDowngrade" and "SHOW_ALL_STRING".
  std::function<std::int32_t()> enable_downgrade;
  std::function<std::uint16_t()> show_all_string;
  // Loads the image of "Update Start" (reading "LoadFW" and "FW_Ver"
  // anew each time); on failure the cause says whether it is missing or
  // corrupted.  The sink,
  // when not null, sees the payload piece by piece as it is deciphered.
  std::function<firmware::FirmwareStatus(firmware::FirmwareImage&,
                                         firmware::PayloadPieceSink*)>
      load_firmware;
  // How workers start; null: std::thread.
  engine::ThreadLauncher* launcher = nullptr;
  // Where the jobs' step lines go (refloq-cli --trace); null: nowhere.
  std::shared_ptr<engine::StepSink> step_sink;
};

// The running program's: its string table or language library, its
// settings files, its version and its embedded firmware container.
WindowServices WindowServicesOfProgram();

}  // namespace refloq::window
