/*
 * Decides whether a fault applies to a command's phase, and maps the names used in scenario files
 * and on the command line to phases and actions. Any other text gives nullopt.
 */
#include "sim/fault.h"

namespace refloq::sim {

bool Fault::Matches(std::uint8_t bCommand, std::uint16_t wParameter,
                    FaultPhase at) const {
  // A count of 0 is used up, while any non-zero count, -1 included, still matches; an empty
  // command or parameter matches every value.
  return count != 0 && phase == at && (!command || *command == bCommand) &&
         (!parameter || *parameter == wParameter);
}

std::optional<FaultPhase> ParseFaultPhase(const std::string& text) {
  if (text == "reply") return FaultPhase::kReply;
  if (text == "data-in") return FaultPhase::kDataToHost;
  if (text == "data-out") return FaultPhase::kDataFromHost;
  return std::nullopt;
}

std::optional<FaultAction> ParseFaultAction(const std::string& text) {
  if (text == "silent") return FaultAction::kSilent;
  if (text == "close") return FaultAction::kClose;
  if (text == "split") return FaultAction::kSplit;
  if (text == "short") return FaultAction::kShort;
  if (text == "stall") return FaultAction::kStall;
  if (text == "error") return FaultAction::kErrorCode;
  if (text == "garbage") return FaultAction::kGarbage;
  if (text == "overlong") return FaultAction::kOverlong;
  return std::nullopt;
}

}  // namespace refloq::sim
