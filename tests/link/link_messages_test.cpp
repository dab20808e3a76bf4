/*
 * Checks how PrintLinkMessage picks its text. The record's lang_id selects the English or the
 * Traditional Chinese text of each message code, and every print adds one line break after the
 * text's own. Output is read back through the LinkTest fixture's console capture.
 */
#include "link/link_messages.h"

#include <gtest/gtest.h>

#include "tests/link/link_fixture.h"

namespace refloq::link::testing {
namespace {

struct MessageCase {
  LinkMessageCode code;
  const char* english;
  const char* chinese;
};

class LinkMessage : public LinkTest,
                    public ::testing::WithParamInterface<MessageCase> {};

TEST_P(LinkMessage, PrintsTheTextOfTheLanguageAndOneMoreLineBreak) {
  const MessageCase& c = GetParam();
  // Three other language ids and 0 all take the English text; only kTraditionalChineseLangId
  // switches to Chinese, so five prints give four English texts and one Chinese.
  for (const std::uint32_t lang : {0x0409u, 0x0804u, 0x0C04u, 0u}) {
    connection_.lang_id = lang;
    PrintLinkMessage(connection_, c.code);
  }
  connection_.lang_id = kTraditionalChineseLangId;
  PrintLinkMessage(connection_, c.code);
  // Each table text already ends in "\n" and the print adds one more, so every print ends with a
  // blank line.
  const std::string english = std::string(c.english) + "\n";
  EXPECT_EQ(Console(),
            english + english + english + english + c.chinese + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, LinkMessage,
    ::testing::Values(
        MessageCase{LinkMessageCode::kGetDescriptorError,
                    "Get device descriptor error!!\n",
                    "獲取設備描述符的錯誤!!\n"},
        MessageCase{LinkMessageCode::kUsbTimeout, "USB timeout error!!\n",
                    "USB超時錯誤!!\n"},
        MessageCase{LinkMessageCode::kOverlappedResultError,
                    "Get USB overlapped result error!!\n",
                    "獲取USB重疊結果錯誤!!\n"},
        MessageCase{LinkMessageCode::kWriteError, "Write to USB error!!\n",
                    "寫入USB錯誤!!\n"},
        MessageCase{LinkMessageCode::kReadError, "Read from USB error!!\n",
                    "讀取USB錯誤!!\n"},
        MessageCase{LinkMessageCode::kSizeMismatch,
                    "Request and return USB data size not matched!!\n",
                    "請求與並返回USB數據大小不匹配!!\n"},
        MessageCase{LinkMessageCode::kDeviceGone, "USB device disconnected!!\n",
                    "USB設備已中斷連線!!\n"}));

// The texts about a device that is there but refused name its node.
TEST_F(LinkTest, OpenFailuresNameTheDeviceNode) {
  // The third argument puts the device node into the printed text.
  PrintLinkMessage(connection_, LinkMessageCode::kDeviceBusy,
                   "/dev/bus/usb/001/004");
  // The language changes between the two prints, so the second message comes out in Chinese.
  connection_.lang_id = kTraditionalChineseLangId;
  PrintLinkMessage(connection_, LinkMessageCode::kNoPermission,
                   "/dev/bus/usb/002/010");
  EXPECT_EQ(Console(),
            "USB device /dev/bus/usb/001/004 is in use by another program!!\n"
            "\n"
            "沒有權限開啟USB設備 /dev/bus/usb/002/010!! 請安裝udev規則 "
            "/etc/udev/rules.d/70-refloq-scanner.rules "
            "(docs/USB_ON_LINUX.md) 並重新連接掃描器。\n\n");
}

}  // namespace
}  // namespace refloq::link::testing
