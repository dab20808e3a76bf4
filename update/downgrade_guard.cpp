/*
 * Decides whether a scanner's update may go on by reading its firmware and extended information
 * records; an explicit permission, a version below the guarded one or an earlier date stamp each
 * let it pass.
 */
#include "update/downgrade_guard.h"

#include "protocol/command_routines.h"

namespace refloq::update {

bool DowngradePermitted(const protocol::FirmwareInfoRecord& info,
                        const protocol::ExtendedInfoRecord& extended) {
  // A nonzero permission wins before the firmware record is even decoded.
  if (protocol::DowngradePermission(extended) != 0) return true;
  const protocol::FirmwareInfo firmware = protocol::DecodeFirmwareInfo(info);
  // Compared in single precision, as the version number is kept.
  if (protocol::VersionNumber(firmware.version) < kGuardedVersion) return true;
  // Reached only at or above the guarded version, where an equal date stamp already refuses.
  return firmware.date_stamp < kGuardedDateStamp;
}

bool PassesDowngradeGuard(const link::DeviceAddress& address) {
  protocol::FirmwareInfoRecord info{};
  // A failed read of either record counts as a refusal.
  if (!protocol::ReadFirmwareInfo(address, info)) return false;
  protocol::ExtendedInfoRecord extended = protocol::NewExtendedInfoRecord();
  if (!protocol::ReadExtendedInfo(address, extended)) return false;
  return DowngradePermitted(info, extended);
}

}  // namespace refloq::update
