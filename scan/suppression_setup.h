// Getting a scan's suppressions ready, from the command line to the Suppressor, and writing
// the baseline at the end. main() calls these in order:
//   1. load_project_file: the file named by --config, or .tolmark.toml at the scan root. The
//      scan root is the directory given as the only PATH; otherwise (several PATHs, a file,
//      standard input) the current directory. Without --config a missing .tolmark.toml is no
//      error; a named one must exist (and may be a device such as /dev/null: no settings).
//      --no-project-file reads none.
//   2. apply_project_rules: the custom rules become rule sets of the registry (each a set of
//      its own, reporting every match, samples redacted as secrets are), and disabled rules
//      leave their sets.
//   3. apply_project_options (after the command line is read with every rule-set name known):
//      `exclude` globs join --exclude (a glob with "/" is taken relative to the scan root);
//      `rules` chooses the rule sets unless --rules did; without either, the default sets and
//      every custom set run.
//   4. suppression_settings: the fingerprint key (--fingerprint-key-file, else the file named
//      by TOLMARK_FINGERPRINT_KEY_FILE), and the --baseline read and checked against the key.
//      --baseline, --write-baseline and --show-fingerprints without a key are errors.
//   5. write_recorded_baseline after the scan, for --write-baseline.
// Each failure is one message for the user ("error: " is added by the caller); the exit
// status is then 2.
//
// Thread-safety: plain functions, called by main() before and after the scan.
// Tested by tests/scan/suppression_cli_test.cc.
#ifndef TOLMARK_SCAN_SUPPRESSION_SETUP_H_
#define TOLMARK_SCAN_SUPPRESSION_SETUP_H_

#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "engines/rule_sets.h"
#include "scan/options.h"
#include "scan/project_file.h"
#include "scan/suppressor.h"

namespace tolmark::scan {

enum class SetupError { kFailed };

struct LoadedProject {
  ProjectFile file;
  std::string exclude_prefix;  // put before a glob with "/": the scan root, fnmatch-escaped
  std::string path;            // as named in messages
  bool named = false;          // named by --config, not found in the scan root
};

base::Result<std::optional<LoadedProject>, SetupError> load_project_file(
    const ScanOptions& options, const engines::RuleSetRegistry& registry);

void apply_project_rules(const ProjectFile& project, engines::RuleSetRegistry& registry);

// What a project file found in the scan root (not named by --config) leaves out of the scan,
// as the text of one note ("excludes ...; disables ...; runs only ..."), so that a file inside
// a scanned tree never silences findings unnoticed; empty when it leaves nothing out. For
// --redact, such a file's `rules` and `disabled_rules` are dropped here first (a copy meant to
// be safe to share must not let the tree it comes from choose what stays visible), and the
// note says so.
std::string narrowing_notice(LoadedProject& project, bool redact);

void apply_project_options(const LoadedProject& project, ScanOptions& options);

// `key_file_variable`: the value of TOLMARK_FINGERPRINT_KEY_FILE, null when unset.
base::Result<Suppressor::Settings, SetupError> suppression_settings(const ScanOptions& options,
                                                                    const char* key_file_variable);

// A warning for each key file of this run (the fingerprint key, the token key) that every user
// of the machine may read: whoever reads it can fingerprint guesses or reverse tokens.
// Each is "KEY FILE: is readable by every user; chmod o-r it".
std::vector<std::string> exposed_key_warnings(const ScanOptions& options,
                                              const char* key_file_variable);

base::Result<void, SetupError> write_recorded_baseline(const ScanOptions& options,
                                                       const Suppressor& suppressor);

}  // namespace tolmark::scan

#endif  // TOLMARK_SCAN_SUPPRESSION_SETUP_H_
