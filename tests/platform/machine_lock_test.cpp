#include "platform/machine_lock.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#ifndef _WIN32
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace refloq::platform {
namespace {

TEST(MachineLock, TwoHoldersOfOneNameInOneProcessExcludeEachOther) {
  Result<MachineLock, MachineLockCause> first =
      MachineLock::TryTake("10.0.0.7");
  ASSERT_TRUE(first.ok());
  const Result<MachineLock, MachineLockCause> second =
      MachineLock::TryTake("10.0.0.7");
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.cause(), MachineLockCause::kHeld);
  // Another name is another lock.
  EXPECT_TRUE(MachineLock::TryTake("10.0.0.8").ok());
  {
    // A moved lock is still held; the one it came from holds nothing.
    MachineLock moved = std::move(first).value();
    EXPECT_FALSE(MachineLock::TryTake("10.0.0.7").ok());
  }
  EXPECT_TRUE(MachineLock::TryTake("10.0.0.7").ok());  // released
}

TEST(MachineLock, NamesBecomeFileNamesWithoutSeparators) {
  const struct {
    const char* name;
    const char* file;
  } cases[] = {
      {"USB", "USB.lock"},
      {"10.0.0.7", "10.0.0.7.lock"},
      {"127.0.0.2-40123", "127.0.0.2-40123.lock"},
      {"../x", ".._x.lock"},
      {"a\\b:c d", "a_b_c_d.lock"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MachineLockFileName(c.name), c.file) << c.name;
  }
}

TEST(MachineLock, AFolderThatCannotBeUsedGivesNoLock) {
  const ScopedMachineLockFolder missing(::testing::TempDir() +
                                        "refloq-no-such-folder/x/y");
  const Result<MachineLock, MachineLockCause> lock =
      MachineLock::TryTake("USB");
  ASSERT_FALSE(lock.ok());
  EXPECT_EQ(lock.cause(), MachineLockCause::kUnavailable);
}

#ifndef _WIN32
// A child process takes the lock and waits; the parent is refused until
// the child is killed, when the system has released it.
TEST(MachineLock, AnotherProcessIsRefusedUntilTheHolderDies) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    auto lock = MachineLock::TryTake("USB");
    const char answer = lock.ok() ? 'y' : 'n';
    if (write(ready[1], &answer, 1) != 1) _exit(2);
    for (;;) pause();  // holds the lock until killed
  }
  close(ready[1]);
  char answer = 0;
  ASSERT_EQ(read(ready[0], &answer, 1), 1);
  close(ready[0]);
  EXPECT_EQ(answer, 'y');

  const Result<MachineLock, MachineLockCause> refused =
      MachineLock::TryTake("USB");
  EXPECT_FALSE(refused.ok());
  if (!refused.ok()) {
    EXPECT_EQ(refused.cause(), MachineLockCause::kHeld);
  }

  ASSERT_EQ(kill(child, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(MachineLock::TryTake("USB").ok());
}

// The machine-wide folder is one every user may add names to.
TEST(MachineLock, TheMachineFolderIsOpenToEveryUser) {
  const ScopedMachineLockFolder machine_wide("");
  const std::string folder = MachineLockFolder();
  ASSERT_FALSE(folder.empty());
  struct stat status {};
  ASSERT_EQ(stat(folder.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 01777u) << folder;
}
#endif

}  // namespace
}  // namespace refloq::platform
