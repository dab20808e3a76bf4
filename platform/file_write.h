#pragma once
// Files that must survive a killed run whole: a document replaced in one
// step (written beside its place, then renamed over it), and lines
// appended to a shared log, each in one write in append mode, so that two
// processes appending at once never interleave inside a line.
#include <string>
#include <string_view>

#include "platform/result.h"

namespace refloq::platform {

enum class FileWriteCause {
  kOpen,     // the file (or the temporary file beside it) cannot be made
  kWrite,    // a write or the flush to the disk failed
  kReplace,  // the rename over the old file failed
};

// Writes `bytes` to a temporary file in the folder of `path` and renames
// it over `path` (POSIX rename; MoveFileExW with MOVEFILE_REPLACE_EXISTING
// on Windows): a reader sees the old document or the new one, never a part.
// The temporary file is removed when anything fails.  `path` is UTF-8.
Status<FileWriteCause> ReplaceFileContents(const std::string& path,
                                           std::string_view bytes);

// Appends `bytes` to `path` (created when missing) with one write call on
// a file opened for appending (O_APPEND; FILE_APPEND_DATA on Windows).
Status<FileWriteCause> AppendToFile(const std::string& path,
                                    std::string_view bytes);

}  // namespace refloq::platform
