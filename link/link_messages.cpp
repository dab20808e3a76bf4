/*
 * Turns the failures the link recorded on a connection into console text. PrintLinkFailure drains
 * the connection's message list in order, handing each code and node to PrintLinkMessage.
 * PrintLinkMessage finds the code in a fixed table, picks English or Traditional Chinese by the
 * connection's language id, fills in a device node where the text has a slot, and writes the line
 * through the console writer.
 */
#include "link/link_messages.h"

#include <string>

#include "platform/console.h"

namespace refloq::link {
namespace {

// One table row: a code with its two texts, each ending in a line break.
struct MessageText {
  LinkMessageCode code;
  const char* english;
  const char* chinese;
};

// Has one row per LinkMessageCode; a code with no row would print nothing.
constexpr MessageText kMessages[] = {
    {LinkMessageCode::kGetDescriptorError, "Get device descriptor error!!\n",
     "獲取設備描述符的錯誤!!\n"},
    {LinkMessageCode::kUsbTimeout, "USB timeout error!!\n", "USB超時錯誤!!\n"},
    {LinkMessageCode::kOverlappedResultError,
     "Get USB overlapped result error!!\n", "獲取USB重疊結果錯誤!!\n"},
    {LinkMessageCode::kWriteError, "Write to USB error!!\n", "寫入USB錯誤!!\n"},
    {LinkMessageCode::kReadError, "Read from USB error!!\n", "讀取USB錯誤!!\n"},
    {LinkMessageCode::kSizeMismatch,
     "Request and return USB data size not matched!!\n",
     "請求與並返回USB數據大小不匹配!!\n"},
    {LinkMessageCode::kNoPermission,
     "No permission to open the USB device %s!! Install the udev rule "
     "/etc/udev/rules.d/70-refloq-scanner.rules (docs/USB_ON_LINUX.md) and "
     "plug the scanner in again.\n",
     "沒有權限開啟USB設備 %s!! 請安裝udev規則 "
     "/etc/udev/rules.d/70-refloq-scanner.rules (docs/USB_ON_LINUX.md) "
     "並重新連接掃描器。\n"},
    {LinkMessageCode::kDeviceBusy,
     "USB device %s is in use by another program!!\n",
     "USB設備 %s 正被其他程式使用!!\n"},
    {LinkMessageCode::kDeviceGone, "USB device disconnected!!\n",
     "USB設備已中斷連線!!\n"},
};

}  // namespace

void PrintLinkFailure(DeviceConnection& connection) {
  for (const LinkMessage& message : connection.messages) {
    PrintLinkMessage(connection, message.code, message.node);
  }
  // Clearing after printing keeps each recorded message from being printed again by the next call.
  connection.messages.clear();
}

void PrintLinkMessage(const DeviceConnection& connection,
                      LinkMessageCode code) {
  // An empty node removes the "%s" slot, so a node-naming text comes out with no node in it.
  PrintLinkMessage(connection, code, {});
}

void PrintLinkMessage(const DeviceConnection& connection, LinkMessageCode code,
                      std::string_view node) {
  for (const MessageText& message : kMessages) {
    // The loop stops at the first matching row; an unknown code falls out of the loop silently.
    if (message.code != code) continue;
    // Each text ends in a line break and is printed with one more.
    std::string line = connection.lang_id == kTraditionalChineseLangId
                           ? message.chinese
                           : message.english;
    const std::size_t slot = line.find("%s");
    // Only the first "%s" is filled. For example, kDeviceBusy with node "/dev/x" prints "USB
    // device /dev/x is in use by another program!!" followed by two line breaks.
    if (slot != std::string::npos) line.replace(slot, 2, node);
    line += '\n';
    platform::WriteConsoleText(line);
    return;
  }
}

}  // namespace refloq::link
