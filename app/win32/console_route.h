#pragma once
// Where a window program's console texts go ("Load Lang OK", "Not lang lib
// found", the link's USB messages, the login's diagnostics): a program
// started with its standard output redirected writes there; one started
// from a console writes into that console; otherwise each text goes to the
// debugger's output (OutputDebugString).  Called once at start, before any
// text is written.
namespace refloq::win32 {

void RouteConsoleTexts();

}  // namespace refloq::win32
