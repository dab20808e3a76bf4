#pragma once
// Choosing the scanners of an update ("↓"): the USB scanner's state read
// (ready or recovery mode goes on), each network scanner logged in with
// the one password (accepted goes on).  What kept a scanner back is
// reported with it.
#include <functional>
#include <vector>

#include "engine/login.h"
#include "link/device_address.h"

namespace refloq::engine {

enum class ChoiceStage { kProbe, kLogin };

// "probe" or "login".
const char* ChoiceStageName(ChoiceStage stage);

struct Choice {
  link::DeviceAddress address;
  ChoiceStage stage = ChoiceStage::kLogin;
  bool chosen = false;  // goes on to the update
  int text_id = 0;      // "Ready", the recovery-mode text, or what kept it
};

// The USB scanner first when it is among `addresses`, then each network
// scanner in their order; `each` is called as each is settled.  Returns
// the chosen scanners in that order.
std::vector<link::DeviceAddress> ChooseScanners(
    const std::vector<link::DeviceAddress>& addresses, const Password& password,
    const std::function<void(const Choice&)>& each);

}  // namespace refloq::engine
