#include "scan/history_run.h"

#include <climits>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>

#include "base/crypto/sha256.h"
#include "history/git_process.h"
#include "history/patch_parser.h"
#include "scan/line_reader.h"

namespace tolmark::scan {
namespace {

constexpr std::size_t kBatchBytes = 1 << 20;

std::string plural(std::uint64_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

std::string absolute(const std::string& path) {
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

struct HistoryCounts {
  std::uint64_t findings = 0;
  std::uint64_t units_with_findings = 0;  // commits (--git) or files (--staged)
  std::uint64_t units = 0;
  std::uint64_t bytes = 0;  // of added lines
  std::uint64_t binary = 0;
  std::uint64_t submodules = 0;
  std::uint64_t failed = 0;
};

// Turns the added lines of one repository's patches into findings. Consecutive added lines
// of a file are scanned as one text: they are neighbours in the new file.
class HistoryScan final : public history::PatchVisitor {
 public:
  HistoryScan(const ScanOptions& options, const engines::LineScanner& scanner, Printer& printer,
              Diagnostics& diagnostics, Suppressor& suppressor, HistoryCounts& counts,
              std::unordered_set<std::string>& reported, bool staged)
      : options_(options),
        scanner_(scanner),
        printer_(printer),
        diagnostics_(diagnostics),
        suppressor_(suppressor),
        counts_(counts),
        reported_(reported),
        staged_(staged) {}

  void commit(const history::Commit& commit) override {
    end_input();
    commit_ = {commit.id, commit.author, commit.email, commit.date, commit.summary};
    printer_.set_commit(&commit_);
    ++counts_.units;
    unit_found_ = false;
  }

  void added(const std::string& path, std::string_view text, std::uint64_t line,
             std::uint64_t bytes_before) override {
    counts_.bytes += text.size();
    if (!input_ || path != path_) {
      end_input();
      path_ = path;
      printer_.begin_input(path_);
      input_ = std::make_unique<Suppressor::Input>(path, order_++);
      if (staged_) {
        ++counts_.units;
        unit_found_ = false;
      }
    }
    if (bytes_before > 0) {  // the rest of an overlong line: scanned on its own
      flush();
      scan(text, line, engines::LinePiece{bytes_before, bytes_before});
      return;
    }
    if (!batch_.empty() && (line != next_line_ || batch_.size() >= kBatchBytes)) flush();
    if (batch_.empty()) first_line_ = line;
    batch_.append(text).push_back('\n');
    next_line_ = line + 1;
  }

  void skipped(const std::string& path, Skip why) override {
    if (why == Skip::kBinary) {
      ++counts_.binary;
      return;
    }
    if (submodules_noted_.insert(path).second) {
      ++counts_.submodules;
      diagnostics_.note(path, "skipped: a submodule (scan its own repository)");
    }
  }

  // Ends the file being read: what is batched is scanned, and the printer told (CSV prints its
  // counts of the file there).
  void end_input() {
    if (!input_) return;
    flush();
    printer_.end_input(path_);
    input_.reset();
  }

 private:
  // Scans what is batched.
  void flush() {
    if (batch_.empty()) return;
    scan(batch_, first_line_, std::nullopt);
    batch_.clear();
  }

  void scan(std::string_view text, std::uint64_t line, std::optional<engines::LinePiece> piece) {
    suppressor_.see_text(*input_, text, line);
    const engines::LineScanner::Visitor on_finding = [&](engines::ScanFinding&& finding) {
      if (!options_.reports(finding.confidence)) return;
      if (!reported_.insert(key(finding)).second) return;  // reported in an earlier commit
      Suppressor::Verdict verdict =
          suppressor_.admit(*input_, finding.rule_set, finding.rule, finding.value, finding.line);
      if (!verdict.report) return;
      finding.fingerprint = std::move(verdict.fingerprint);
      ++counts_.findings;
      if (!unit_found_) ++counts_.units_with_findings;
      unit_found_ = true;
      printer_.finding(path_, finding);
    };
    if (piece) {
      scanner_.scan_line(text, line, 0, *piece, on_finding);
    } else {
      scanner_.scan(text, engines::TextPosition{line, 0}, on_finding);
    }
  }

  // 16 bytes of SHA-256 over the rule and the value: what "the same finding" means here.
  static std::string key(const engines::ScanFinding& finding) {
    std::string text(finding.rule_set);
    text.push_back('\0');
    text.append(finding.rule).push_back('\0');
    text.append(finding.value);
    const base::Sha256Digest digest = base::sha256(text);
    return std::string(reinterpret_cast<const char*>(digest.data()), 16);
  }

  const ScanOptions& options_;
  const engines::LineScanner& scanner_;
  Printer& printer_;
  Diagnostics& diagnostics_;
  Suppressor& suppressor_;
  HistoryCounts& counts_;
  std::unordered_set<std::string>& reported_;
  bool staged_;
  FindingCommit commit_;
  std::string path_;
  std::unique_ptr<Suppressor::Input> input_;
  std::uint64_t order_ = 0;
  bool unit_found_ = false;
  std::string batch_;
  std::uint64_t first_line_ = 0;
  std::uint64_t next_line_ = 0;
  std::set<std::string> submodules_noted_;
};

std::vector<std::string> git_arguments(const ScanOptions& options) {
  const std::vector<std::string> common = {"--no-color",        "--no-textconv",   "--no-ext-diff",
                                           "--src-prefix=a/",   "--dst-prefix=b/", "-M",
                                           "--submodule=short", "--no-relative"};
  std::vector<std::string> arguments;
  if (options.staged) {
    arguments = {"diff", "--cached", "-p"};
    arguments.insert(arguments.end(), common.begin(), common.end());
    return arguments;
  }
  arguments = {"log", "--reverse",         "--topo-order",
               "-p",  "--diff-merges=off", std::string(history::kCommitFormat)};
  arguments.insert(arguments.end(), common.begin(), common.end());
  if (options.git_range) {
    arguments.push_back("--end-of-options");
    arguments.push_back(*options.git_range);
  } else {
    arguments.push_back("--all");
  }
  arguments.push_back("--");
  return arguments;
}

std::string summary(const HistoryCounts& counts, bool staged, const SuppressionCounts& suppressed) {
  std::string line;
  if (staged) {
    line = plural(counts.findings, "finding", "findings") + " in " +
           plural(counts.units_with_findings, "file", "files") + "; " +
           plural(counts.units, "staged file", "staged files") + " scanned (" +
           plural(counts.bytes, "byte", "bytes") + " added)";
  } else {
    line = plural(counts.findings, "finding", "findings") + " in " +
           plural(counts.units_with_findings, "commit", "commits") + "; " +
           plural(counts.units, "commit", "commits") + " scanned (" +
           plural(counts.bytes, "byte", "bytes") + " added)";
  }
  line += suppression_summary(suppressed);
  std::vector<std::string> skipped;
  if (counts.binary > 0) skipped.push_back(plural(counts.binary, "binary file", "binary files"));
  if (counts.submodules > 0)
    skipped.push_back(plural(counts.submodules, "submodule", "submodules"));
  for (std::size_t i = 0; i < skipped.size(); ++i)
    line += (i == 0 ? "; skipped " : ", ") + skipped[i];
  if (counts.failed > 0) {
    line += "; " + plural(counts.failed, "repository", "repositories") + " could not be read";
  }
  return line;
}

}  // namespace

int run_history(const ScanOptions& options, const engines::LineScanner& scanner, Printer& printer,
                Diagnostics& diagnostics, Suppressor& suppressor) {
  HistoryCounts counts;
  std::unordered_set<std::string> reported;
  std::vector<std::string> repositories = options.paths;
  if (repositories.empty()) repositories.push_back(".");
  LineReader reader(options.read_size, options.max_line);
  printer.begin_run();
  for (const std::string& repository : repositories) {
    printer.begin_repository(absolute(repository));
    history::GitProcess git(repository, git_arguments(options));
    if (!git.start_error().empty()) {
      ++counts.failed;
      diagnostics.error(repository, git.start_error());
      continue;
    }
    HistoryScan scan(options, scanner, printer, diagnostics, suppressor, counts, reported,
                     options.staged);
    history::PatchParser parser(scan);
    const ReadResult result =
        reader.read([&](char* into, std::size_t size) { return git.read(into, size); }, false,
                    [&](const LineRun& run) {
                      if (run.piece) {
                        std::string_view text = run.text;
                        if (text.ends_with('\n')) text.remove_suffix(1);
                        parser.line(text, run.piece->bytes_before);
                        return;
                      }
                      std::string_view text = run.text;
                      while (!text.empty()) {
                        const std::size_t end = text.find('\n');
                        parser.line(text.substr(0, end));
                        if (end == std::string_view::npos) break;
                        text.remove_prefix(end + 1);
                      }
                    });
    scan.end_input();
    printer.set_commit(nullptr);
    const std::string failure = git.finish();
    if (result.status == ReadResult::Status::kError || !failure.empty()) {
      ++counts.failed;
      printer.flush();
      diagnostics.error(repository, failure.empty() ? "reading git's output failed" : failure);
    }
  }
  printer.end_run(counts.failed == 0);
  printer.flush();
  if (options.format == OutputFormat::kText) {
    diagnostics.summary(summary(counts, options.staged, suppressor.counts()));
  }
  if (counts.failed > 0) return 3;
  return counts.findings > 0 ? 1 : 0;
}

}  // namespace tolmark::scan
