// The one place that loads libcurl: dlopen, dlsym for each entry of the table, global set-up
// and the capability checks, all run once under a function-local static's initialisation
// (which C++ makes thread-safe). See curl_library.h for why it is loaded at run time.
#include "updater/curl_library.h"

#include <dlfcn.h>

#include <string_view>
#include <utility>

namespace tolmark::updater {
namespace {

// Written only by set_curl_library_name_for_testing, before any thread asks for libcurl.
std::string& library_name() {
  static std::string name = kCurlLibraryName;
  return name;
}

std::string last_dl_error() {
  const char* text = dlerror();
  return text != nullptr ? text : "unknown error";
}

// Looks up `symbol` in `handle` into `slot`; on failure leaves the reason in `error`.
template <typename Function>
bool bind(void* handle, const char* symbol, Function& slot, std::string& error) {
  dlerror();  // clear any earlier error, so a failure below is this lookup's
  void* address = dlsym(handle, symbol);
  if (address == nullptr) {
    error = "libcurl (" + library_name() + ") lacks " + symbol + ": " + last_dl_error();
    return false;
  }
  slot = reinterpret_cast<Function>(address);
  return true;
}

bool bind_all(void* handle, CurlLibrary& table, std::string& error) {
  return bind(handle, "curl_global_init", table.global_init, error) &&
         bind(handle, "curl_version_info", table.version_info, error) &&
         bind(handle, "curl_easy_init", table.easy_init, error) &&
         bind(handle, "curl_easy_cleanup", table.easy_cleanup, error) &&
         bind(handle, "curl_easy_setopt", table.easy_setopt, error) &&
         bind(handle, "curl_easy_getinfo", table.easy_getinfo, error) &&
         bind(handle, "curl_easy_perform", table.easy_perform, error) &&
         bind(handle, "curl_easy_strerror", table.easy_strerror, error) &&
         bind(handle, "curl_url", table.url, error) &&
         bind(handle, "curl_url_cleanup", table.url_cleanup, error) &&
         bind(handle, "curl_url_set", table.url_set, error) &&
         bind(handle, "curl_url_get", table.url_get, error) &&
         bind(handle, "curl_free", table.free, error);
}

// Empty when this libcurl can serve the updater's requests; otherwise why not.
std::string check_capabilities(const CurlLibrary& table) {
  const curl_version_info_data* info = table.version_info(CURLVERSION_NOW);
  if (info == nullptr) return "libcurl (" + library_name() + ") reports no version information";
  // CURLOPT_PROTOCOLS_STR and CURLOPT_REDIR_PROTOCOLS_STR need libcurl 7.85.
  if (info->version_num < 0x075500) {
    return "libcurl 7.85 or newer is required; " + library_name() + " is " +
           (info->version != nullptr ? info->version : "older");
  }
  bool https = false;
  if ((info->features & CURL_VERSION_SSL) != 0 && info->protocols != nullptr) {
    for (const char* const* protocol = info->protocols; *protocol != nullptr; ++protocol) {
      if (std::string_view(*protocol) == "https") https = true;
    }
  }
  if (!https) return "libcurl (" + library_name() + ") was built without HTTPS support";
  return "";
}

struct LoadedLibrary {
  CurlLibrary table;
  std::string error;  // empty when the table is usable
};

LoadedLibrary load() {
  LoadedLibrary loaded;
  const std::string& name = library_name();
  dlerror();
  void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    loaded.error = "Cannot load libcurl (" + name + "): " + last_dl_error();
    return loaded;
  }
  if (!bind_all(handle, loaded.table, loaded.error)) {
    dlclose(handle);
    return loaded;
  }
  // From here on the library stays loaded: curl_global_init may have set up state in it and
  // in the libraries it pulled in.
  if (loaded.table.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    loaded.error = "libcurl (" + name + ") could not be initialised";
    return loaded;
  }
  loaded.error = check_capabilities(loaded.table);
  return loaded;
}

}  // namespace

Result<const CurlLibrary*> curl_library() {
  static const LoadedLibrary loaded = load();
  if (!loaded.error.empty()) return make_error(ErrorCode::kUnavailable, loaded.error);
  return &loaded.table;
}

void set_curl_library_name_for_testing(std::string file_name) {
  library_name() = std::move(file_name);
}

}  // namespace tolmark::updater
