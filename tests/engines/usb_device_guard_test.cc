#include "engines/usb_device_guard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolmark::engines {
namespace {

TEST(UsbDeviceGuardTest, FreshGuardRefusesEverything) {
  UsbDeviceGuard guard;
  EXPECT_FALSE(guard.is_mount_allowed({"0951", "1666", "KINGSTON_SECURE"}));
  EXPECT_FALSE(guard.is_mount_allowed({"", "", ""}));
}

TEST(UsbDeviceGuardTest, OnlyTheExactSerialIsAllowed) {
  struct Case {
    const char* name;
    UsbDevice device;
    bool allowed;
  };
  const Case cases[] = {
      {"approved serial", {"0951", "1666", "KINGSTON_SECURE"}, true},
      {"other vendor and product", {"FFFF", "0000", "KINGSTON_SECURE"}, true},
      {"lower case", {"0951", "1666", "kingston_secure"}, false},
      {"leading space", {"0951", "1666", " KINGSTON_SECURE"}, false},
      {"trailing space", {"0951", "1666", "KINGSTON_SECURE "}, false},
      {"prefix only", {"0951", "1666", "KINGSTON"}, false},
      {"longer", {"0951", "1666", "KINGSTON_SECURE2"}, false},
      {"trailing nul", {"0951", "1666", std::string("KINGSTON_SECURE\0", 16)}, false},
      {"empty", {"0951", "1666", ""}, false},
  };
  UsbDeviceGuard guard;
  guard.approve("KINGSTON_SECURE");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(guard.is_mount_allowed(c.device), c.allowed);
  }
}

TEST(UsbDeviceGuardTest, ListsKeepApprovalOrderAndDuplicates) {
  UsbDeviceGuard guard;
  guard.approve("A_SERIAL");
  guard.approve("B_SERIAL");
  guard.approve("A_SERIAL");
  const std::vector<std::string> expected = {"A_SERIAL", "B_SERIAL", "A_SERIAL"};
  EXPECT_EQ(guard.approved_ids(), expected);
  EXPECT_EQ(guard.active_allow_list(), expected);
  EXPECT_TRUE(guard.is_mount_allowed({"0001", "0002", "A_SERIAL"}));
  EXPECT_TRUE(guard.is_mount_allowed({"0001", "0002", "B_SERIAL"}));
}

}  // namespace
}  // namespace tolmark::engines
