#pragma once
// Reading what scanners tell about themselves without locking or writing
// to them (state, UUID, firmware version and date stamp, asleep, what an
// update would do): the update engine's facts, offered to the front ends.
#include "update/scanner_facts.h"

namespace refloq::engine {

using update::FactsWanted;
using update::JudgeUpdate;
using update::ParseVersionText;
using update::ReadScannerFacts;
using update::ReadScannerFactsOf;
using update::ScannerFacts;
using update::UpdateVerdict;
using update::VerdictName;
using update::VersionText;

}  // namespace refloq::engine
