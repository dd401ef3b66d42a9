// What one run of tolmark-scan is asked to do: the parsed command line. Plain data, filled by
// the option table of command_line.cc and read by the scan run.
#ifndef TOLMARK_SCAN_OPTIONS_H_
#define TOLMARK_SCAN_OPTIONS_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engines/identifier_catalogue.h"
#include "engines/redaction.h"
#include "scan/suppression_options.h"

namespace tolmark::scan {

enum class OutputFormat { kText, kJson, kSarif, kCsv, kHtml, kXlsx };

// --pipe and --pipe-plain (scan/pipe_mode.h): standard input as records, one answer per line.
enum class PipeMode { kOff, kJsonRecords, kPlainLines };

inline constexpr std::size_t kDefaultReadSize = 256 * 1024;
inline constexpr std::size_t kDefaultMaxLine = 8 * 1024 * 1024;

struct ScanOptions {
  // Files and directories in command-line order; "-" is standard input.
  std::vector<std::string> paths;
  // Rule-set names as given to --rules, without repeats; the default applies when unset.
  std::vector<std::string> rule_sets = {"identifiers", "secrets"};
  bool rules_given = false;  // --rules was given (a project file's `rules` yields to it)
  OutputFormat format = OutputFormat::kText;
  std::size_t threads = 0;                    // 0: one per logical processor
  bool follow = false;                        // follow symbolic links met while walking
  std::vector<std::string> excludes;          // --exclude globs, in order
  std::optional<std::uint64_t> max_filesize;  // larger files are skipped
  bool quiet = false;                         // no progress, summary or notes
  // Bytes asked of one read() call; settable for tests so that chunk boundaries fall anywhere.
  std::size_t read_size = kDefaultReadSize;
  // The longest line kept whole; a longer one is scanned in pieces of this size.
  std::size_t max_line = kDefaultMaxLine;
  // Archives inside the inputs (a build with libarchive): read unless --no-archives, nested to
  // --max-archive-depth levels.
  bool no_archives = false;
  std::size_t max_archive_depth = 4;
  std::uint64_t max_archive_bytes = std::uint64_t{1} << 30;  // expanded from one archive
  // --git: the PATHs are repositories whose history is scanned (all refs, or --git-range);
  // --staged: what the index of the repository (PATH, or the current directory) holds for
  // the next commit. See scan/history_run.h.
  bool git = false;
  std::optional<std::string> git_range;
  bool staged = false;
  SuppressionOptions suppressions;  // fingerprints, baselines, inline allows, project file
  PipeMode pipe = PipeMode::kOff;

  // Which findings are reported: rejected ones only with --show-rejected,
  // placeholders (documentation examples) only with --show-placeholders; then --min-confidence:
  // low (the default) reports every other finding, pattern leaves out the generic rules' low
  // ones, validated keeps only validated ones.
  bool show_rejected = false;
  bool show_placeholders = false;
  bool validated_only = false;
  bool low_hidden = false;
  bool reports(engines::Confidence confidence) const {
    if (confidence == engines::Confidence::kRejected) return show_rejected;
    if (confidence == engines::Confidence::kPlaceholder) return show_placeholders;
    if (validated_only) return confidence == engines::Confidence::kValidated;
    return !low_hidden || confidence != engines::Confidence::kLow;
  }

  // Which findings --redact (and the Python redact) replaces: every one whose value passes its
  // own check, whatever its context or --min-confidence says; one whose check failed only with
  // --show-rejected.
  bool redacts(engines::Confidence confidence, engines::Rejection rejection) const {
    return show_rejected || engines::masked_by_redaction(confidence, rejection);
  }

  // --redact: copy the one input to standard output with its findings replaced.
  bool redact = false;
  engines::RedactionStyle redact_style = engines::RedactionStyle::kLast4;
  std::optional<std::string> token_key_file;

  // --db: databases whose columns are classified (scan/database_run.h), after the PATHs.
  std::vector<std::string> databases;
  std::uint64_t sample_rows = 10000;  // --sample-rows, per table
  bool all_rows = false;              // --all-rows
  bool db_views = false;              // --db-views
  unsigned db_timeout = 60;           // --db-timeout, seconds per statement

  // --inventory: the inventory file (report/inventory.h) this run creates or updates.
  std::optional<std::string> inventory;
};

}  // namespace tolmark::scan

#endif  // TOLMARK_SCAN_OPTIONS_H_
