#pragma once
// What the benchmark and soak programs read about their own process from
// /proc/self (Linux only).
#include <string>

namespace refloq::tools {

// A field of /proc/self/status in kB ("VmHWM", "VmRSS"); -1 when absent.
long StatusKb(const std::string& field);

// Starts a new peak of the resident memory (VmHWM); false when the kernel
// refuses.
bool ResetPeak();

// Open file descriptors of the process (the one that reads them excluded).
int OpenDescriptors();

// Threads of the process.
int Threads();

}  // namespace refloq::tools
