// The USB device guard: a removable storage device may be mounted only when its serial was
// approved; every other device is refused. Judges device records handed to it; it does not talk
// to the operating system's device stack.
//
// The decision is an exact match of the serial (same length, same bytes): no case folding,
// trimming or normalisation, so a look-alike serial is refused. Vendor and product ids are
// carried for the record but play no part. Invariant: after every approval active_allow_list_
// equals approved_ids_ (duplicates kept in both).
//
// Single owner: `approve` needs exclusive access, `is_mount_allowed` only read access.
// Tested by tests/engines/usb_device_guard_test.cc.
#ifndef TOLMARK_ENGINES_USB_DEVICE_GUARD_H_
#define TOLMARK_ENGINES_USB_DEVICE_GUARD_H_

#include <string>
#include <string_view>
#include <vector>

namespace tolmark::engines {

struct UsbDevice {
  std::string vendor_id;   // USB vendor id, four hexadecimal characters
  std::string product_id;  // USB product id, four hexadecimal characters
  std::string serial;      // the device's serial string; the only field the decision uses
};

class UsbDeviceGuard {
 public:
  UsbDeviceGuard() = default;  // empty lists: every device is refused

  // Appends a copy of `serial` to the approved ids and makes the whole list active.
  void approve(std::string_view serial);

  bool is_mount_allowed(const UsbDevice& device) const;

  const std::vector<std::string>& active_allow_list() const { return active_allow_list_; }
  const std::vector<std::string>& approved_ids() const { return approved_ids_; }

 private:
  std::vector<std::string> active_allow_list_;  // what mount decisions consult
  std::vector<std::string> approved_ids_;       // approved serials, in approval order
};

}  // namespace tolmark::engines

#endif  // TOLMARK_ENGINES_USB_DEVICE_GUARD_H_
