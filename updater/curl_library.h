// libcurl, loaded on first use. The program is not linked against libcurl: libcurl and the
// thirty-odd libraries it pulls in (TLS, Kerberos, LDAP, SSH, HTTP/2, ...) cost more to map and
// relocate than everything else the program does at start-up, yet a run only needs them when the
// self-update sends a request, which happens in the background and only with a feed address
// configured. So the first caller loads "libcurl.so.4" with dlopen, looks up every curl_*
// function the updater uses into one table of function pointers, runs curl_global_init and
// checks that this libcurl speaks HTTPS and is new enough; every later caller gets the same
// table (or the same error). The updater calls libcurl only through this table.
//
// Invariants: the load is attempted once per process; a loaded library is never unloaded (its
// global state lives until exit, and detached update tasks may still be inside it).
// Thread-safety: curl_library() may be called from any thread at any time.
// The headers of libcurl are still used at compile time for its types and constants.
// Tested by every updater test that sends a request, and by tests/updater/curl_missing_test.cc.
#ifndef TOLMARK_UPDATER_CURL_LIBRARY_H_
#define TOLMARK_UPDATER_CURL_LIBRARY_H_

#include <curl/curl.h>

#include <string>

#include "updater/error.h"

namespace tolmark::updater {

// The libcurl functions the updater calls, with libcurl's own signatures.
struct CurlLibrary {
  decltype(&::curl_global_init) global_init = nullptr;
  decltype(&::curl_version_info) version_info = nullptr;
  decltype(&::curl_easy_init) easy_init = nullptr;
  decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&::curl_easy_setopt) easy_setopt = nullptr;
  decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&::curl_easy_perform) easy_perform = nullptr;
  decltype(&::curl_easy_strerror) easy_strerror = nullptr;
  decltype(&::curl_url) url = nullptr;
  decltype(&::curl_url_cleanup) url_cleanup = nullptr;
  decltype(&::curl_url_set) url_set = nullptr;
  decltype(&::curl_url_get) url_get = nullptr;
  decltype(&::curl_free) free = nullptr;
};

// The file name the loader opens: the runtime library of Debian's libcurl4-openssl-dev.
inline constexpr char kCurlLibraryName[] = "libcurl.so.4";

// Loads libcurl on the first call and returns its table; the error names the library and says
// why it is unusable (not found, a function missing, initialisation failed, no HTTPS support,
// too old). The table lives until the process exits.
Result<const CurlLibrary*> curl_library();

// Makes the loader open `file_name` instead of kCurlLibraryName. Only takes effect when called
// before the first curl_library() call of the process.
void set_curl_library_name_for_testing(std::string file_name);

}  // namespace tolmark::updater

#endif  // TOLMARK_UPDATER_CURL_LIBRARY_H_
