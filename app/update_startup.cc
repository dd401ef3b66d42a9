#include "app/update_startup.h"

namespace tolmark::app {

std::shared_ptr<updater::UpdateContext> start_update_component(updater::TaskRunner&) {
  return nullptr;
}

}  // namespace tolmark::app
