#pragma once
// Where the program's run-time library loads look: the system folder only.
// Refloq.exe runs as administrator; started from a folder others can write
// (Downloads, a share), the loader's default search would take a library
// planted beside it.  Called first thing at start-up, on the main thread,
// before any library is loaded at run time (the delay-loaded imports too).

namespace refloq::win32 {

// SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32) when the system
// has it (Windows 8 and later, Windows 7 with KB2533623), and the current
// folder taken out of the search either way.
void RestrictLibrarySearchToSystemFolder();

}  // namespace refloq::win32
