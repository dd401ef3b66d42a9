#include "updater/platform/privileges.h"

namespace tolmark::updater::platform {

// A Windows program never starts with more rights than its caller gave it.
bool runs_with_raised_privileges() { return false; }

}  // namespace tolmark::updater::platform
