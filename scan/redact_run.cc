// The --redact run. The finder hands each window to the line scanner from the start of the line
// that holds the first unwritten byte, so every rule set sees whole lines as in a scan; where
// two rule sets claim overlapping bytes (an e-mail address in "identifiers" and a token in
// "secrets"), the value that starts first, or the longer of two that start together, is
// replaced. A value glued to more of an address is replaced with it (glued_address_end).
#include "scan/redact_run.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/crypto/key_file.h"
#include "scan/platform/files.h"
#include "scan/text_encoding.h"

namespace tolmark::scan {
namespace {

constexpr std::size_t kReadBytes = 64 * 1024;

std::string error_line(std::string_view message) { return "error: " + std::string(message) + "\n"; }

// How far past a value the bytes glued to it are taken in with it (see glued_address_end).
constexpr std::size_t kMaxGluedBytes = 128;

bool is_address_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '%' || c == '+' || c == '-' || c == '@';
}

// Where a value that ends at `end` really ends: a match can stop inside a longer run of address
// bytes ("ravi@example.inravi@example.in" is matched up to "inravi", the TLD's letters), and
// then the rest of the run, an address's "@" and domain, would stay in the clear beside the
// last letters the mask shows: together the whole second address. So a run of address bytes
// glued to the value that holds an "@" is part of it, up to kMaxGluedBytes.
std::size_t glued_address_end(std::string_view text, std::size_t end) {
  const std::size_t last = std::min(text.size(), end + kMaxGluedBytes);
  std::size_t at = end;
  bool has_at = false;
  while (at < last && is_address_byte(text[at])) has_at |= text[at++] == '@';
  return has_at ? at : end;
}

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
    struct Found {
      engines::RedactionTarget target;
      const engines::RuleSet* set;
      std::size_t rule_index;
    };
    std::vector<Found> found;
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
          found.push_back(Found{std::move(target), &set, finding.rule_index});
        });
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
      if (a.target.begin != b.target.begin) return a.target.begin < b.target.begin;
      return a.target.end > b.target.end;
    });
    std::size_t covered = start;
    for (std::size_t i = 0; i < found.size(); ++i) {
      engines::RedactionTarget& target = found[i].target;
      if (target.begin < covered) continue;
      // The glued run may hold the start of another value ("ravi.k@example.comravi" and
      // ".k@example.com"): that value is part of this one.
      std::size_t end = glued_address_end(text, target.end);
      if (end > target.end) {
        for (std::size_t j = i + 1; j < found.size() && found[j].target.begin < end; ++j) {
          end = std::max(end, found[j].target.end);
        }
        target.end = end;
        const std::string value(text.substr(target.begin, target.end - target.begin));
        const engines::RuleSet& set = *found[i].set;
        target.canonical = set.canonical ? set.canonical(found[i].rule_index, value) : value;
      }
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

  // Text marked as UTF-16 or UTF-32 is redacted as UTF-8 and written back in its encoding.
  DecodingSource source([fd](char* into, std::size_t size) {
    while (true) {
      const long long got = platform::read_some(fd, into, size);
      if (got >= 0 || errno != EINTR) return got;
    }
  });
  std::optional<Utf8Encoder> encoder;
  std::string encoded;
  const engines::LineScanner every_match(redaction_rule_sets(scanner.sets()));
  engines::StreamRedactor redactor(
      scanner_finder(every_match, options),
      engines::RedactionOptions{options.redact_style, key ? key->bytes() : std::string_view(),
                                engines::RedactionOptions{}.window_bytes},
      [&](std::string_view bytes) {
        if (!encoder) encoder.emplace(source.encoding());
        encoded.clear();
        encoder->write(bytes, encoded);
        write_out(encoded);
        return true;
      });
  std::string buffer(kReadBytes, '\0');
  int status = 0;
  while (true) {
    const long long got = source(buffer.data(), buffer.size());
    if (got < 0) {
      write_error(error_line("read failed: " + std::string(std::strerror(errno))));
      status = 3;
      break;
    }
    if (got == 0) break;
    redactor.write(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
  }
  if (status == 0) {
    redactor.finish();
    if (!encoder) encoder.emplace(source.encoding());  // an empty text keeps its mark
    encoded.clear();
    encoder->finish(encoded);
    if (!encoded.empty()) write_out(encoded);
  }
  if (!from_stdin) platform::close_file(fd);
  return status;
}

}  // namespace tolmark::scan
