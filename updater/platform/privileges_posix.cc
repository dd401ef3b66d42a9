#include <sys/auxv.h>

#include "updater/platform/privileges.h"

namespace tolmark::updater::platform {

// AT_SECURE is what the dynamic loader and glibc's secure_getenv go by: set for set-user-ID and
// set-group-ID starts and for file capabilities, whatever the user and group ids are now.
bool runs_with_raised_privileges() { return ::getauxval(AT_SECURE) != 0; }

}  // namespace tolmark::updater::platform
