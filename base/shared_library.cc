// See shared_library.h.
#include "base/shared_library.h"

#include <dlfcn.h>

#include <mutex>

namespace tolmark::base {
namespace {

// dlerror()'s text belongs to the thread and is overwritten by the next failure: the call
// and the reading are kept together.
std::mutex& loader_mutex() {
  static std::mutex mutex;
  return mutex;
}

std::string last_error(const char* fallback) {
  const char* text = dlerror();
  return text != nullptr ? text : fallback;
}

}  // namespace

std::optional<SharedLibrary> SharedLibrary::open(const char* soname, std::string* error) {
  const std::lock_guard<std::mutex> lock(loader_mutex());
  // Bound at once: a missing symbol is reported here, not as a crash in the middle of a run;
  // local: the library's names do not resolve anyone else's.
  void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    *error = last_error(soname);
    return std::nullopt;
  }
  return SharedLibrary(handle);
}

void* SharedLibrary::function(const char* name, std::string* error) const {
  const std::lock_guard<std::mutex> lock(loader_mutex());
  (void)dlerror();  // a null address can be a symbol's value: only dlerror() tells a failure
  void* address = dlsym(handle_, name);
  if (address == nullptr) *error = last_error(name);
  return address;
}

std::string load_shared_functions(
    const char* soname,
    const std::function<void(const SharedLibrary& library, std::string& error)>& load) {
  std::string error;
  const std::optional<SharedLibrary> library = SharedLibrary::open(soname, &error);
  if (!library) return error;
  load(*library, error);
  return error.empty() ? error : std::string(soname) + ": " + error;
}

}  // namespace tolmark::base
