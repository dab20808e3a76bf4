// refloq-cli history [--json] [ADDRESS|UUID]: the jobs of earlier runs,
// oldest first, from the history file.
#include <CLI/CLI.hpp>
#include <filesystem>
#include <fstream>

#include "cli/command.h"
#include "cli/commands.h"
#include "cli/exit_code.h"
#include "cli/history.h"

namespace refloq::cli {
namespace {

// Reads a string field of a history record; a missing field or one of another type gives "-", so a
// partial record still fills every column.
std::string Field(const nlohmann::json& line, const char* name) {
  const auto it = line.find(name);
  return it != line.end() && it->is_string() ? it->get<std::string>() : "-";
}

class HistoryCommand : public Command {
 public:
  CLI::App* Define(CLI::App& app) override {
    CLI::App* sub = app.add_subcommand(
        "history",
        "show the jobs of earlier updates, oldest first; prints "
        "ADDRESS<TAB>WHEN<TAB>UUID<TAB>OUTCOME<TAB>TEXT");
    sub->add_option("SCANNER", scanner_,
                    "only the jobs of this address or UUID");
    return sub;
  }

  int Run(Context& context) override {
    const std::string path = HistoryPath(context.history_file);
    std::ifstream file(std::filesystem::u8path(path), std::ios::binary);
    // An empty path (history turned off) or a file that cannot be opened is not an error: a notice
    // and exit 0.
    if (path.empty() || !file) {
      context.report.Notice("no history yet");
      return kExitDone;
    }
    int unreadable = 0;
    for (std::string text; std::getline(file, text);) {
      // Blank lines are skipped without counting as unreadable.
      if (text.empty()) continue;
      const auto record = ReadHistoryLine(text);
      if (!record) {
        ++unreadable;
        continue;
      }
      const nlohmann::json& line = *record;
      // The filter must match the address or the UUID exactly; a record lacking both shows "-" in
      // each and so matches no filter other than "-".
      if (!scanner_.empty() && Field(line, "address") != scanner_ &&
          Field(line, "uuid") != scanner_) {
        continue;
      }
      // In JSON mode the whole record goes out as read, with every field it has, not only the five
      // printed columns.
      if (context.report.json()) {
        context.report.Event(line);
        continue;
      }
      context.report.Row(Field(line, "address"),
                         Field(line, "ended") + "\t" + Field(line, "uuid") +
                             "\t" + Field(line, "outcome") + "\t" +
                             Field(line, "text"));
    }
    // Skipped lines are counted and reported once at the end; they do not change the exit code,
    // which stays 0.
    if (unreadable > 0) {
      context.report.Notice(std::to_string(unreadable) +
                            " unreadable lines in \"" + path + "\" skipped");
    }
    return kExitDone;
  }

 private:
  std::string scanner_;
};

}  // namespace

std::unique_ptr<Command> MakeHistoryCommand() {
  return std::make_unique<HistoryCommand>();
}

}  // namespace refloq::cli
