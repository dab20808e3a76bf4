/*
 * Finds, appends to and reads the JSON-lines history. HistoryPath picks the file. AppendHistory
 * writes one line per scanner and copies the run's start, package hash and dry-run flag into each
 * line. ReadHistoryLine accepts back only objects that carry an address.
 */
#include "cli/history.h"

#include <filesystem>

#include "platform/file_write.h"
#include "platform/module_path.h"
#include "platform/state_folder.h"

namespace refloq::cli {

std::string HistoryPath(const std::optional<std::string>& configured) {
  if (configured) return *configured;
  const std::string folder = platform::UserStateFolder();
  // Without a state folder the path is empty, which callers read as no history kept.
  if (folder.empty()) return {};
  return folder + platform::kPathSeparator + "history.jsonl";
}

bool AppendHistory(const std::string& path, const RunRecord& run,
                   std::string& error) {
  const std::filesystem::path file = std::filesystem::u8path(path);
  std::error_code ignored;
  // Errors from creating the folder are ignored here; a folder that cannot be made shows up as a
  // failed append below.
  std::filesystem::create_directories(file.parent_path(), ignored);
  // Each line in one write of its own in append mode: lines of two runs
  // appending at once follow each other whole.
  for (const ScannerRun& scanner : run.scanners) {
    nlohmann::json line = ScannerJson(scanner);
    line["run_started"] = UtcText(run.started);
    line["package_sha256"] = TextOrNull(run.package_sha256);
    line["dry_run"] = run.dry_run;
    const std::string text =
        line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
        '\n';
    if (!platform::AppendToFile(path, text)) {
      error = "cannot write the history file \"" + path + "\"";
      return false;
    }
  }
  return true;
}

std::optional<nlohmann::json> ReadHistoryLine(std::string_view text) {
  nlohmann::json line = nlohmann::json::parse(text, nullptr, false);
  if (!line.is_object() || !line.contains("address")) return std::nullopt;
  return line;
}

}  // namespace refloq::cli
