// tolmark._native: the engine library seen from Python. Each function takes its text as str or
// bytes (text_argument.h), runs the engine with the interpreter lock released, so scans on
// several threads run at once, and returns plain tuples that the package's __init__.py turns
// into its finding and verdict types. The engines are built once, at import, and shared: they
// are immutable, so any number of threads may scan with them at the same time.
#include <pybind11/pybind11.h>

#include <optional>
#include <vector>

#include "database_binding.h"
#include "engines/dpdp_pii_sniffer.h"
#include "engines/secret_scanner.h"
#include "engines/sql_interceptor.h"
#include "scanner_binding.h"
#include "text_argument.h"

namespace py = pybind11;

namespace tolmark::python {
namespace {

const engines::DpdpPiiSniffer& pii_sniffer() {
  static const engines::DpdpPiiSniffer sniffer;
  return sniffer;
}

const engines::SecretScanner& secret_scanner() {
  static const engines::SecretScanner scanner;
  return scanner;
}

const engines::SqlInterceptor& sql_interceptor() {
  static const engines::SqlInterceptor interceptor;
  return interceptor;
}

// [(category, sample, occurrences), ...] in rule order.
py::list scan_pii(py::handle text) {
  const TextArgument argument(text, "scan_pii", "text");
  std::vector<engines::PiiFinding> findings;
  {
    py::gil_scoped_release unlocked;
    findings = pii_sniffer().scan(argument.view());
  }
  py::list result;
  for (const engines::PiiFinding& finding : findings) {
    result.append(
        py::make_tuple(to_str(finding.category), to_str(finding.sample), finding.occurrences));
  }
  return result;
}

// [(secret_type, matched_text, line_number), ...] ordered by line, then rule.
py::list scan_secrets(py::handle code) {
  const TextArgument argument(code, "scan_secrets", "code");
  std::vector<engines::SecretFinding> findings;
  {
    py::gil_scoped_release unlocked;
    findings = secret_scanner().scan(argument.view());
  }
  py::list result;
  for (const engines::SecretFinding& finding : findings) {
    result.append(py::make_tuple(to_str(finding.secret_type), to_str(finding.matched_text),
                                 finding.line_number));
  }
  return result;
}

// None for a safe query, else (reason, matched_text).
py::object inspect_sql(py::handle query) {
  const TextArgument argument(query, "inspect_sql", "query");
  std::optional<engines::SqlSafetyVerdict> verdict;
  {
    py::gil_scoped_release unlocked;
    verdict = sql_interceptor().inspect(argument.view());
  }
  const auto* blocked = std::get_if<engines::SqlSafetyVerdict::BlockedInjection>(&verdict->value);
  if (blocked == nullptr) return py::none();
  return py::make_tuple(to_str(blocked->reason), to_str(blocked->matched_text));
}

py::str redact_secret(py::handle matched_text) {
  const TextArgument argument(matched_text, "redact_secret", "matched_text");
  return to_str(engines::redact_secret(argument.view()));
}

py::str mask_sample(py::handle match) {
  const TextArgument argument(match, "mask_sample", "match");
  return to_str(engines::mask_sample(argument.view()));
}

}  // namespace
}  // namespace tolmark::python

PYBIND11_MODULE(_native, module) {
  namespace python = tolmark::python;
  module.doc() = "The Tolmark engines; use the tolmark package, which wraps this module.";
  // Built here, with the interpreter lock held, so no scan ever waits on their construction.
  python::pii_sniffer();
  python::secret_scanner();
  python::sql_interceptor();
  module.def("scan_pii", &python::scan_pii, py::arg("text"));
  module.def("scan_secrets", &python::scan_secrets, py::arg("code"));
  module.def("inspect_sql", &python::inspect_sql, py::arg("query"));
  module.def("redact_secret", &python::redact_secret, py::arg("matched_text"));
  module.def("mask_sample", &python::mask_sample, py::arg("match"));
  python::register_scanner(module);
#ifndef _WIN32
  python::register_database(module);
#endif
}
