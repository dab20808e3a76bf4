/*
 * Runs the probe cycles of a network search: SearchAnswers gathers each cycle's answers while it
 * listens, then ConfirmCycle queries the new addresses and reports each confirmed scanner to the
 * listener at once.
 */
#include "discovery/network_search.h"

#include "discovery/probe_exchange.h"
#include "discovery/search_answers.h"
#include "discovery/status_confirmation.h"
#include "platform/socket.h"
#include "texts/string_ids.h"

namespace refloq::discovery {
namespace {

// Asks the addresses a cycle heard of, and reports each that answers with
// dwLastErr 0 ("Ready"; wFWInfo is not examined: a busy scanner is listed
// as ready).
void ConfirmCycle(SearchAnswers& answers, const SearchListener& listener,
                  NetworkSearchReport& report) {
  // TakeNew hands each address out once per search; addresses the caller knows are dropped here,
  // before any query.
  std::vector<link::DeviceAddress> unknown;
  for (const auto& address : answers.TakeNew()) {
    if (!listener.is_known || !listener.is_known(address)) {
      unknown.push_back(address);
    }
  }
  ConfirmScanners(unknown,
                  [&](const link::DeviceAddress& address, StatusAnswer answer) {
                    if (answer == StatusAnswer::kNoAnswer ||
                        answer == StatusAnswer::kDeviceError) {
                      ++report.unanswered;
                      return;
                    }
                    const FoundScanner found{address, texts::kTextReady};
                    report.found.push_back(found);
                    if (listener.scanner_found) listener.scanner_found(found);
                  });
}

}  // namespace

Result<NetworkSearchReport, SearchCause> SearchNetworkDevices(
    const SearchListener& listener) {
  if (!platform::StartSockets()) return Fail(SearchCause::kNoSockets);
  SearchAnswers answers;
  NetworkSearchReport report;
  const Status<SearchCause> probed =
      RunProbeCycles([&](std::string_view message_id, ProbeSocket& socket) {
        SocketDatagrams datagrams(socket);
        ListenForAnswers(datagrams, {socket.sent_at, std::nullopt},
                         [&](std::string_view answer) {
                           answers.Take(answer, message_id);
                           return false;
                         });
        ConfirmCycle(answers, listener, report);
        // matches() counts over the whole search, so after any match each later local address gets
        // one cycle.
        return answers.matches() != 0 ? CycleOutcome::kNextAddress
                                      : CycleOutcome::kAgain;
      });
  // Sockets stop on every path, before the probe status is read.
  platform::StopSockets();
  // A failed probe returns its cause even when scanners were already found; unreadable matches
  // count as unanswered.
  if (!probed) return Fail(probed.cause());
  report.unanswered += answers.unreadable();
  if (report.found.empty()) return Fail(SearchCause::kNothingFound);
  return report;
}

}  // namespace refloq::discovery
