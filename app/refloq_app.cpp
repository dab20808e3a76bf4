/*
 * Runs the window program from start to end in a fixed order: framework set-up, the still-image
 * service put back, the language library loaded and reported on the console, the main window run
 * until it closes, then teardown.
 */
#include "app/refloq_app.h"

#include "engine/engine.h"
#include "platform/console.h"
#include "platform/module_path.h"
#include "platform/user_language.h"

namespace refloq::app {

CRefloqApp::CRefloqApp(AppShell& shell)
    : CRefloqApp(shell, platform::ModuleFilePath(),
                 &platform::UserDefaultUiLanguage) {}

CRefloqApp::CRefloqApp(AppShell& shell, std::string module_path,
                       UiLanguageSource ui_language)
    : shell_(shell),
      module_path_(std::move(module_path)),
      ui_language_(ui_language) {}

bool CRefloqApp::InitInstance() {
  shell_.InitFramework();
  engine::PutBackStillImageService();  // left disabled by a killed run

  // Uses the stored module path and UI-language source, so an app built for a test reads that
  // program's Settings.ini and language.
  const bool loaded = LoadLanguageLibrary(module_path_, ui_language_);
  platform::WriteConsoleText(loaded ? "Load Lang OK\n"
                                    : "Not lang lib found\n");

  shell_.RunMainWindow();

  shell_.DestroyShellManager();
  if (IsLanguageLibraryLoaded()) ReleaseLanguageLibrary();
  shell_.DestroyMainWindow();
  // The whole run has already happened inside this call.
  return false;
}

}  // namespace refloq::app
