// The --redact run. The finder hands each window to the line scanner from the start of the line
// that holds the first unwritten byte, so every rule set sees whole lines as in a scan; where
// two rule sets claim overlapping bytes (an e-mail address in "identifiers" and a token in
// "secrets"), the value that starts first, or the longer of two that start together, is
// replaced.
#include "scan/redact_run.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "base/crypto/key_file.h"
#include "scan/platform/files.h"

namespace tolmark::scan {
namespace {

constexpr std::size_t kReadBytes = 64 * 1024;

std::string error_line(std::string_view message) { return "error: " + std::string(message) + "\n"; }

}  // namespace

std::vector<engines::RuleSet> redaction_rule_sets(std::vector<engines::RuleSet> sets) {
  for (engines::RuleSet& set : sets) set.reporting = engines::LineReporting::kEveryMatch;
  return sets;
}

engines::RedactionFinder scanner_finder(const engines::LineScanner& scanner,
                                        const ScanOptions& options) {
  return [&scanner, &options](std::string_view text, std::size_t start,
                              std::vector<engines::RedactionTarget>& out) {
    const std::size_t line_start = [&] {
      const std::size_t feed = start == 0 ? std::string_view::npos : text.rfind('\n', start - 1);
      return feed == std::string_view::npos ? std::size_t{0} : feed + 1;
    }();
    std::vector<engines::RedactionTarget> found;
    scanner.scan(
        text.substr(line_start), engines::TextPosition{1, line_start},
        [&](engines::ScanFinding&& finding) {
          if (finding.offset < start || !options.redacts(finding.confidence, finding.rejection)) {
            return;
          }
          const engines::RuleSet& set = scanner.sets()[finding.rule_set_index];
          engines::RedactionTarget target;
          target.begin = static_cast<std::size_t>(finding.offset);
          target.end = target.begin + finding.value.size();
          target.label = finding.rule_index < set.labels.size()
                             ? set.labels[finding.rule_index]
                             : engines::label_from_name(finding.rule);
          target.canonical =
              set.canonical ? set.canonical(finding.rule_index, finding.value) : finding.value;
          found.push_back(std::move(target));
        });
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
      if (a.begin != b.begin) return a.begin < b.begin;
      return a.end > b.end;
    });
    std::size_t covered = start;
    for (engines::RedactionTarget& target : found) {
      if (target.begin < covered) continue;
      covered = target.end;
      out.push_back(std::move(target));
    }
  };
}

int run_redaction(const ScanOptions& options, const engines::LineScanner& scanner,
                  const std::function<void(std::string_view)>& write_out,
                  const std::function<void(std::string_view)>& write_error) {
  std::optional<base::Key> key;
  if (options.redact_style == engines::RedactionStyle::kToken) {
    auto read = base::read_key_file(*options.token_key_file, "token key file");
    if (!read.ok()) {
      write_error(error_line(read.error().message));
      return 2;
    }
    key.emplace(std::move(read).value());
  }

  const bool from_stdin = options.paths.empty() || options.paths[0] == "-";
  int fd = platform::kStandardInput;
  if (!from_stdin) {
    const std::string& path = options.paths[0];
    std::uint64_t size = 0;
    if (const int error = platform::open_file(path, false, fd, size); error != 0) {
      const std::string reason = error == EISDIR ? "is a directory" : std::strerror(error);
      write_error(error_line("cannot redact " + path + ": " + reason));
      return 3;
    }
  }

  const engines::LineScanner every_match(redaction_rule_sets(scanner.sets()));
  engines::StreamRedactor redactor(
      scanner_finder(every_match, options),
      engines::RedactionOptions{options.redact_style, key ? key->bytes() : std::string_view(),
                                engines::RedactionOptions{}.window_bytes},
      [&](std::string_view bytes) {
        write_out(bytes);
        return true;
      });
  std::string buffer(kReadBytes, '\0');
  int status = 0;
  while (true) {
    const long long got = platform::read_some(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      write_error(error_line("read failed: " + std::string(std::strerror(errno))));
      status = 3;
      break;
    }
    if (got == 0) break;
    redactor.write(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
  }
  if (status == 0) redactor.finish();
  if (!from_stdin) platform::close_file(fd);
  return status;
}

}  // namespace tolmark::scan
