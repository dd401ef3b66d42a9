// tolmark._native.LineScanner: the bulk line scanner of tolmark-scan (engines/line_scanner.h)
// over the same rule-set registry, and the same reader and walk, so that the package finds
// exactly what tolmark-scan finds: a file is read in bounded runs of whole lines (an overlong
// line in pieces), a file with a NUL byte in its first 8 KiB is binary and not scanned, and a
// tree is walked in tolmark-scan's order with its skips.
//
// Findings are those tolmark-scan reports with the same --show-rejected and --min-confidence:
// by default every finding but those whose check failed.
//
// With a fingerprint key file, each finding also carries tolmark-scan's keyed fingerprint (the
// key is read once, here; only its path travels when a Scanner is pickled).
//
// redact() is tolmark-scan --redact on a text: the engines' redaction filter with tolmark-scan's
// finder (scan/redact_run.h), so a text comes out byte for byte as the command line writes it.
// The token key is read from its file once, here, by the same key-file reader.
//
// Every scan runs with the interpreter lock released; the scanner is immutable, so any number
// of threads may share one. Findings come back as the package's Finding objects, or for
// tolmark.dask as columns, made a few thousand at a time as the scan goes (finding_output.h).
#include "scanner_binding.h"

#include <fcntl.h>
#include <pybind11/stl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <exception>
#include <string>
#include <vector>

#include "base/crypto/key_file.h"
#include "bytes_builder.h"
#include "engines/line_scanner.h"
#include "engines/redaction.h"
#include "engines/rule_sets.h"
#include "finding_output.h"
#include "scan/chance_rate_hold.h"
#include "scan/fingerprint.h"
#include "scan/line_reader.h"
#include "scan/options.h"
#include "scan/redact_run.h"
#include "scan/walker.h"
#include "text_argument.h"

namespace py = pybind11;

namespace tolmark::python {
namespace {

// Gathers the findings `reported` accepts (tolmark-scan's --show-rejected and
// --min-confidence), with their fingerprints under `keyed`, into a batch that goes to `out`
// (a FindingList or FindingColumns) each time it fills. The scan runs without the interpreter
// lock; each handing over takes it. An error on the way (no memory for the objects) ends the
// handing over and is raised by finish().
template <typename Output>
class Collector {
 public:
  Collector(const scan::ScanOptions& reported, const std::optional<scan::Fingerprinter>& keyed,
            Output& out)
      : reported_(reported), keyed_(keyed), out_(out) {}

  // Called without the lock, by the scan.
  void add(const engines::ScanFinding& finding, std::uint64_t text = 0) {
    if (!reported_.reports(finding.confidence)) return;
    std::string fingerprint;
    if (keyed_) fingerprint = keyed_->fingerprint(finding.rule_set, finding.rule, finding.value);
    batch_.add(finding, std::move(fingerprint), text);
    if (!batch_.full()) return;
    if (!error_) {
      py::gil_scoped_acquire locked;
      try {
        out_.take(batch_);
      } catch (...) {
        error_ = std::current_exception();
      }
    }
    batch_.clear();
  }

  engines::LineScanner::Visitor visitor(std::uint64_t text = 0) {
    return [this, text](engines::ScanFinding&& finding) { add(finding, text); };
  }

  // With the lock held, once the scan is done.
  void finish() {
    if (error_) std::rethrow_exception(error_);
    out_.take(batch_);
    batch_.clear();
  }

 private:
  const scan::ScanOptions& reported_;
  const std::optional<scan::Fingerprinter>& keyed_;
  Output& out_;
  FoundBatch batch_;
  std::exception_ptr error_;
};

// The key in `path`, read by the key-file reader that tolmark-scan uses (`what` names the file
// in messages). A missing or unreadable file is an OSError, a key of the wrong size a
// ValueError, each with the reader's message.
std::optional<base::Key> load_key(const std::optional<std::string>& path, std::string_view what) {
  if (!path) return std::nullopt;
  // The system would see the name cut at the NUL: refused as Python's own open() does.
  if (path->find('\0') != std::string::npos) throw py::value_error("embedded null byte");
  auto key = base::read_key_file(*path, what);
  if (!key.ok()) {
    const auto& error = key.error();
    switch (error.code) {
      case base::KeyFileError::kMissing:
        PyErr_SetString(PyExc_FileNotFoundError, error.message.c_str());
        throw py::error_already_set();
      case base::KeyFileError::kNotRegular:
      case base::KeyFileError::kUnreadable:
        PyErr_SetString(PyExc_OSError, error.message.c_str());
        throw py::error_already_set();
      default:
        throw py::value_error(error.message);
    }
  }
  return std::move(key).value();
}

std::optional<scan::Fingerprinter> load_fingerprinter(const std::optional<std::string>& path) {
  std::optional<base::Key> key = load_key(path, "fingerprint key file");
  if (!key) return std::nullopt;
  return scan::Fingerprinter(std::move(*key));
}

engines::RedactionStyle redaction_style(const std::string& name) {
  std::string known;
  for (const auto& [style_name, style] : engines::kRedactionStyles) {
    if (style_name == name) return style;
    known += (known.empty() ? "" : ", ") + std::string(style_name);
  }
  throw py::value_error("unknown redaction style '" + name + "'; known: " + known);
}

// Rule sets in registry order, as tolmark-scan builds them, whatever order they are named in.
std::vector<engines::RuleSet> make_rule_sets(const std::vector<std::string>& names) {
  const engines::RuleSetRegistry registry = engines::builtin_rule_sets();
  const std::vector<std::string> known = registry.names();
  for (const std::string& name : names) {
    if (!registry.contains(name)) {
      std::string list;
      for (const std::string& k : known) list += (list.empty() ? "" : ", ") + k;
      throw py::value_error("unknown rule set '" + name + "'; known: " + list);
    }
  }
  if (names.empty()) throw py::value_error("no rule set chosen");
  std::vector<engines::RuleSet> sets;
  for (const std::string& name : known) {
    for (const std::string& chosen : names) {
      if (chosen == name) {
        sets.push_back(*registry.make(name));
        break;
      }
    }
  }
  return sets;
}

std::string path_bytes(py::handle path) {
  py::object fspath = py::module_::import("os").attr("fsencode")(path);
  std::string bytes = fspath.cast<std::string>();
  // The system would see the name cut at the NUL ("a.txt\0.csv" opens a.txt): refused as
  // Python's own open() does.
  if (bytes.find('\0') != std::string::npos) throw py::value_error("embedded null byte");
  return bytes;
}

class NativeLineScanner {
 public:
  NativeLineScanner(const std::vector<std::string>& rule_sets,
                    const std::optional<std::string>& fingerprint_key_file,
                    const std::optional<std::string>& token_key_file, bool show_rejected,
                    bool validated_only)
      : scanner_(make_rule_sets(rule_sets)),
        fingerprinter_(load_fingerprinter(fingerprint_key_file)),
        token_key_(load_key(token_key_file, "token key file")),
        redaction_scanner_(scan::redaction_rule_sets(scanner_.sets())),
        names_(scanner_.sets()) {
    reported_.show_rejected = show_rejected;
    reported_.validated_only = validated_only;
  }

  std::vector<std::string> rule_sets() const {
    std::vector<std::string> names;
    for (const engines::RuleSet& set : scanner_.sets()) names.push_back(set.name);
    return names;
  }

  // (findings, next_line, next_offset): scans `text` as lines starting at (line, offset);
  // findings are tolmark.Finding objects.
  py::tuple scan(py::handle text, std::uint64_t line, std::uint64_t offset) const {
    const TextArgument argument(text, "scan", "text");
    FindingList found(names_);
    Collector collector(reported_, fingerprinter_, found);
    engines::TextPosition end{line, offset + argument.view().size()};
    {
      py::gil_scoped_release unlocked;
      scanner_.scan(argument.view(), engines::TextPosition{line, offset}, collector.visitor());
      // The next text starts after this one's line feeds and bytes.
      end.line += static_cast<std::uint64_t>(
          std::count(argument.view().begin(), argument.view().end(), '\n'));
    }
    collector.finish();
    return py::make_tuple(found.result(), end.line, end.offset);
  }

  // The findings of several texts, each scanned as scan() does, as columns (FindingColumns):
  // what tolmark.dask makes a frame of. The last column says which text each finding is in.
  py::tuple scan_texts(const py::sequence& texts) const {
    std::deque<TextArgument> arguments;  // never moved: a view may point into one
    for (const py::handle text : texts) arguments.emplace_back(text, "scan_texts", "texts");
    FindingColumns found(names_, fingerprinter_.has_value());
    Collector collector(reported_, fingerprinter_, found);
    {
      py::gil_scoped_release unlocked;
      for (std::size_t i = 0; i < arguments.size(); ++i) {
        scanner_.scan(arguments[i].view(), engines::TextPosition{}, collector.visitor(i));
      }
    }
    collector.finish();
    return found.result();
  }

  // `text` with every reported finding replaced: str in, str out; bytes in, bytes out.
  py::object redact(py::handle text, const std::string& style_name) const {
    const TextArgument argument(text, "redact", "text");
    const engines::RedactionStyle style = redaction_style(style_name);
    if (style == engines::RedactionStyle::kToken && !token_key_) {
      throw py::value_error(
          "redaction style 'token' needs a key: pass token_key_file to the Scanner");
    }
    BytesBuilder out(argument.view().size());
    {
      py::gil_scoped_release unlocked;
      out.prefault();
      engines::StreamRedactor redactor(
          scan::scanner_finder(redaction_scanner_, reported_),
          engines::RedactionOptions{style, token_key_ ? token_key_->bytes() : std::string_view(),
                                    engines::RedactionOptions{}.window_bytes},
          [&out](std::string_view bytes) { return out.append(bytes); });
      redactor.write(argument.view());
      redactor.finish();
    }
    if (argument.gives_bytes()) return out.take();
    return argument.same_kind(out.view());
  }

  // (findings, binary): reads the file as tolmark-scan reads it; findings are tolmark.Finding
  // objects. OSError when it cannot.
  py::tuple scan_file(py::handle path) const {
    FindingList found(names_);
    const bool binary = read_file(path, found);
    return py::make_tuple(found.result(), binary);
  }

  // (columns, binary): scan_file's findings as columns (FindingColumns), for tolmark.dask.
  py::tuple scan_file_columns(py::handle path) const {
    FindingColumns found(names_, fingerprinter_.has_value());
    const bool binary = read_file(path, found);
    return py::make_tuple(found.result(), binary);
  }

 private:
  // Scans the file at `path` into `out`; true when it is binary (and so not scanned).
  template <typename Output>
  bool read_file(py::handle path, Output& out) const {
    const std::string name = path_bytes(path);
    Collector collector(reported_, fingerprinter_, out);
    scan::ReadResult result;
    int open_error = 0;
    {
      py::gil_scoped_release unlocked;
      const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
      if (fd < 0) {
        open_error = errno;
      } else {
        scan::LineReader reader(scan::kDefaultReadSize, scan::kDefaultMaxLine);
        // As tolmark-scan judges a file: check-digit numbers that pass at chance rate are
        // rejected at the file's end (scan/chance_rate_hold.h).
        scan::ChanceRateHold hold(scanner_, true);
        const scan::ChanceRateHold::Emit to_collector = [&](engines::ScanFinding&& finding) {
          collector.add(finding);
        };
        const engines::LineScanner::Visitor visit = [&](engines::ScanFinding&& finding) {
          hold.count(finding);
          if (reported_.reports(finding.confidence)) hold.offer(std::move(finding), to_collector);
        };
        result = reader.read_fd(fd, true, [&](const scan::LineRun& run) {
          if (run.piece) {
            scanner_.scan_line(run.text, run.start.line, run.start.offset, *run.piece, visit);
          } else {
            scanner_.scan(run.text, run.start, visit);
          }
        });
        hold.finish(to_collector);
        ::close(fd);
      }
    }
    const int error = open_error != 0                                     ? open_error
                      : result.status == scan::ReadResult::Status::kError ? result.error
                                                                          : 0;
    if (error != 0) {
      errno = error;
      PyErr_SetFromErrnoWithFilenameObject(PyExc_OSError, path.ptr());
      throw py::error_already_set();
    }
    collector.finish();
    return result.status == scan::ReadResult::Status::kBinary;
  }

  engines::LineScanner scanner_;
  std::optional<scan::Fingerprinter> fingerprinter_;
  std::optional<base::Key> token_key_;
  engines::LineScanner redaction_scanner_;  // the same rule sets, every match found
  scan::ScanOptions reported_;              // only which findings are reported is read
  FindingNames names_;
};

// [(kind, path, message, size), ...] for the given paths, in tolmark-scan's walk order; kind is
// "file", "note" or "error"; paths are file-system bytes decoded as os.fsdecode does.
py::list walk(const std::vector<py::object>& paths, const std::vector<std::string>& excludes,
              bool follow) {
  scan::ScanOptions options;
  for (const py::object& path : paths) options.paths.push_back(path_bytes(path));
  options.excludes = excludes;
  options.follow = follow;
  std::vector<scan::WalkItem> items;
  {
    py::gil_scoped_release unlocked;
    scan::Walker walker(options);
    while (std::optional<scan::WalkItem> item = walker.next()) {
      item->parent.reset();  // the files are opened later, by path: no directory held open
      items.push_back(std::move(*item));
    }
  }
  py::object fsdecode = py::module_::import("os").attr("fsdecode");
  py::list result;
  for (const scan::WalkItem& item : items) {
    const char* kind = item.kind == scan::WalkItem::Kind::kNote    ? "note"
                       : item.kind == scan::WalkItem::Kind::kError ? "error"
                                                                   : "file";
    result.append(
        py::make_tuple(kind, fsdecode(py::bytes(item.path)), to_str(item.message), item.size));
  }
  return result;
}

}  // namespace

void register_scanner(py::module_& module) {
  py::class_<NativeLineScanner>(module, "LineScanner")
      .def(py::init<const std::vector<std::string>&, const std::optional<std::string>&,
                    const std::optional<std::string>&, bool, bool>(),
           py::arg("rule_sets"), py::arg("fingerprint_key_file") = py::none(),
           py::arg("token_key_file") = py::none(), py::arg("show_rejected") = false,
           py::arg("validated_only") = false)
      .def_property_readonly("rule_sets", &NativeLineScanner::rule_sets)
      .def("scan", &NativeLineScanner::scan, py::arg("text"), py::arg("line") = 1,
           py::arg("offset") = 0)
      .def("scan_texts", &NativeLineScanner::scan_texts, py::arg("texts"))
      .def("scan_file", &NativeLineScanner::scan_file, py::arg("path"))
      .def("scan_file_columns", &NativeLineScanner::scan_file_columns, py::arg("path"))
      .def("redact", &NativeLineScanner::redact, py::arg("text"), py::arg("style"));
  module.def("register_finding_type", &register_finding_type, py::arg("type"));
  module.def("walk", &walk, py::arg("paths"), py::arg("excludes"), py::arg("follow"));
  module.def("rule_set_names", [] { return engines::builtin_rule_sets().names(); });
}

}  // namespace tolmark::python
