/*
 * Settles which scanners go on to an update. The USB address, if listed, is judged once by its
 * status read, and every network address is logged in through one shared Logins. Each outcome is
 * reported through `each`, and the accepted ones are collected in order.
 */
#include "engine/choosing.h"

#include <algorithm>

#include "engine/scanner_state.h"
#include "texts/string_ids.h"

namespace refloq::engine {

const char* ChoiceStageName(ChoiceStage stage) {
  return stage == ChoiceStage::kProbe ? "probe" : "login";
}

std::vector<link::DeviceAddress> ChooseScanners(
    const std::vector<link::DeviceAddress>& addresses, const Password& password,
    const std::function<void(const Choice&)>& each) {
  std::vector<link::DeviceAddress> chosen;
  const auto settle = [&](const Choice& choice) {
    if (choice.chosen) chosen.push_back(choice.address);
    if (each) each(choice);
  };
  const link::DeviceAddress usb = link::DeviceAddress::Usb();
  if (std::find(addresses.begin(), addresses.end(), usb) != addresses.end()) {
    const DeviceState state = JudgeUsbState(QueryUsbStatus());
    settle({usb, ChoiceStage::kProbe, state.selectable, state.text_id});
  }
  Logins logins;
  for (const link::DeviceAddress& address : addresses) {
    // The USB address was probed above and is never logged in; a repeated network address is
    // logged in again each time it appears.
    if (address.is_usb()) continue;
    const LoginResult result = logins.LogIn(address, password);
    const bool accepted = Accepted(result);
    settle({address, ChoiceStage::kLogin, accepted,
            accepted ? texts::kTextReady : DescribeLogin(result).text_id});
  }
  return chosen;
}

}  // namespace refloq::engine
