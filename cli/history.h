#pragma once
// The history of every job refloq-cli ran: one JSON line per scanner and
// run, appended to history.jsonl in the user's state folder
// (platform/state_folder.h).  A history that cannot be written is a
// warning, never a failed update.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command.h"
#include "cli/run_report.h"

namespace refloq::cli {

// Where the history is: `configured` when set (empty: none is kept), else
// history.jsonl in the user's state folder.
std::string HistoryPath(const std::optional<std::string>& configured);

// Appends one line per scanner of `run`, each with one write in append mode
// (platform::AppendToFile), so that runs appending at once never mix their
// lines; false with `error` set when the file (or its folder) cannot be
// written.
bool AppendHistory(const std::string& path, const RunRecord& run,
                   std::string& error);

// One line of a history file as its record: a JSON object with an
// "address"; nothing for any other text (a torn line, another program's).
std::optional<nlohmann::json> ReadHistoryLine(std::string_view text);

}  // namespace refloq::cli
