// A shared library opened when a feature first needs it, not by the dynamic loader at every
// start. The database clients, libarchive and libxlsxwriter pull in some forty libraries
// (Kerberos, LDAP, GnuTLS, ICU, ...) whose loading, relocation and constructors cost a few
// milliseconds of every run, more than a plain scan's whole set-up; most runs never touch them.
//
// A library's functions are kept in variables named as the functions themselves, declared in
// the namespace of the code that calls them (TOLMARK_SHARED_FUNCTION): an unqualified call
// there finds the variable before the C function, and the program never links the library, so
// a call to a function missing from the list fails at link time rather than loading it anyway.
// The code runs the library's loader (load_shared_functions over its list) before its first
// call, once per process, and reports the loader's reason when it cannot.
//
// POSIX only (dlopen); the Windows build has none of these libraries.
// Thread-safe: open() and function() may run on any thread. Tested by
// tests/base/shared_library_test.cc and through the database, archive and workbook tests.
#ifndef TOLMARK_BASE_SHARED_LIBRARY_H_
#define TOLMARK_BASE_SHARED_LIBRARY_H_

#include <functional>
#include <optional>
#include <string>

namespace tolmark::base {

class SharedLibrary {
 public:
  // Opens `soname` for the rest of the process (never closed: its functions stay in use,
  // and opening it again only counts a reference). Empty, with the loader's reason in
  // `*error`, when it cannot be opened.
  static std::optional<SharedLibrary> open(const char* soname, std::string* error);

  // The address of the function `name`; nullptr, with the reason in `*error`, when the
  // library has none.
  void* function(const char* name, std::string* error) const;

 private:
  explicit SharedLibrary(void* handle) : handle_(handle) {}
  void* handle_;
};

// Opens `soname` and runs `load` (a list of TOLMARK_LOAD_SHARED_FUNCTION) over it. Empty,
// or why the library or one of its functions could not be found, naming the library.
std::string load_shared_functions(
    const char* soname,
    const std::function<void(const SharedLibrary& library, std::string& error)>& load);

}  // namespace tolmark::base

// Declares the variable that stands for the C function `name` (inline: one per program).
#define TOLMARK_SHARED_FUNCTION(name) inline decltype(&::name) name = nullptr;

// In a loader, with a SharedLibrary `library` and a std::string `error` in scope: sets the
// variable of `name` unless an earlier function was missing.
#define TOLMARK_LOAD_SHARED_FUNCTION(name)                                       \
  if (error.empty()) {                                                           \
    name = reinterpret_cast<decltype(&::name)>(library.function(#name, &error)); \
  }

#endif  // TOLMARK_BASE_SHARED_LIBRARY_H_
