#include "link/device_address.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace refloq::link::testing {
namespace {

// Literals in the code are checked while compiling.
static_assert(DeviceAddress("USB").is_usb());
static_assert(DeviceAddress("127.0.0.1").ipv4() == platform::kLoopbackAddress);
static_assert(!DeviceAddress::Parse("usb"));

struct ParseCase {
  const char* text;
  bool valid;
  bool usb;
  platform::Ipv4Address bytes;
};

class AddressParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(AddressParse, KeepsTheTextOfEveryAddressItAccepts) {
  const ParseCase& c = GetParam();
  const std::optional<DeviceAddress> address = DeviceAddress::Parse(c.text);
  ASSERT_EQ(address.has_value(), c.valid) << c.text;
  if (!address) return;
  EXPECT_EQ(address->is_usb(), c.usb) << c.text;
  EXPECT_EQ(address->ipv4(), c.bytes) << c.text;
  EXPECT_EQ(address->text(), c.text);
  EXPECT_EQ(address->Text(), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AddressParse,
    ::testing::Values(ParseCase{"USB", true, true, {0, 0, 0, 0}},
                      ParseCase{"192.168.1.44", true, false, {192, 168, 1, 44}},
                      ParseCase{
                          "255.255.255.255", true, false, {255, 255, 255, 255}},
                      ParseCase{"0.0.0.0", true, false, {0, 0, 0, 0}},
                      // Leading zeros are read as decimal and kept in the text.
                      ParseCase{"010.001.1.0", true, false, {10, 1, 1, 0}},
                      // The USB device only by its exact text.
                      ParseCase{"usb", false, false, {}},
                      ParseCase{"Usb", false, false, {}},
                      ParseCase{" USB", false, false, {}},
                      ParseCase{"USB ", false, false, {}},
                      ParseCase{"USB1", false, false, {}},
                      ParseCase{"USB\r", false, false, {}},
                      // No cut: a valid address followed by more is no address.
                      ParseCase{"123.123.123.123.123", false, false, {}},
                      ParseCase{"192.168.1.44:5566", false, false, {}},
                      ParseCase{"192.168.1.300", false, false, {}},
                      ParseCase{"", false, false, {}},
                      ParseCase{"localhost", false, false, {}},
                      ParseCase{"IP", false, false, {}}));

TEST(DeviceAddress, NulInsideTheTextIsNoAddress) {
  EXPECT_FALSE(DeviceAddress::Parse(std::string_view("USB\0", 4)));
  EXPECT_FALSE(DeviceAddress::Parse(std::string_view("1.2.3.4\0", 8)));
}

TEST(DeviceAddress, EqualAndOrderedByTheScannerTheyReach) {
  const DeviceAddress a = *DeviceAddress::Parse("10.0.0.1");
  const DeviceAddress padded = *DeviceAddress::Parse("010.0.0.1");
  const DeviceAddress b = *DeviceAddress::Parse("10.0.0.2");
  const DeviceAddress ten = *DeviceAddress::Parse("10.0.0.10");
  EXPECT_EQ(a, DeviceAddress("10.0.0.1"));
  EXPECT_EQ(DeviceAddress::Usb(), *DeviceAddress::Parse("USB"));
  // The same host written two ways is one scanner; each keeps its text.
  EXPECT_EQ(a, padded);
  EXPECT_EQ(padded.text(), "010.0.0.1");
  EXPECT_EQ(*DeviceAddress::Parse("192.168.001.007"),
            DeviceAddress("192.168.1.7"));
  // Leading zeros are decimal, never octal: "010" is ten, not eight.
  EXPECT_NE(padded, DeviceAddress("8.0.0.1"));
  EXPECT_LT(a, b);
  EXPECT_LT(b, ten);  // by value, not by text
  EXPECT_LT(ten, DeviceAddress::Usb());
  EXPECT_NE(DeviceAddress("0.0.0.0"), DeviceAddress::Usb());
  const std::set<DeviceAddress> set = {ten, b, padded, DeviceAddress::Usb(), a};
  EXPECT_EQ(std::vector<DeviceAddress>(set.begin(), set.end()),
            (std::vector<DeviceAddress>{a, b, ten, DeviceAddress::Usb()}));
}

}  // namespace
}  // namespace refloq::link::testing
