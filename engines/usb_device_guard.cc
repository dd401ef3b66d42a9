#include "engines/usb_device_guard.h"

#include <algorithm>

namespace tolmark::engines {

void UsbDeviceGuard::approve(std::string_view serial) {
  approved_ids_.emplace_back(serial);
  active_allow_list_ = approved_ids_;
}

bool UsbDeviceGuard::is_mount_allowed(const UsbDevice& device) const {
  return std::find(active_allow_list_.begin(), active_allow_list_.end(), device.serial) !=
         active_allow_list_.end();
}

}  // namespace tolmark::engines
