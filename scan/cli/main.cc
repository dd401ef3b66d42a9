// tolmark-scan: the engines of brisvane-tolmark taken to files, directory trees and streams.
//
// A run: parse the command line (command_line.h, one table row per option); build the chosen
// rule sets from the registry (engines/rule_sets.h) into one LineScanner
// (engines/line_scanner.h); pick the printer of the output format (printer.h); then run_scan
// (scan_run.h) walks the PATHs (walker.h), reads each input in bounded chunks of whole lines
// (line_reader.h), scans them on -j workers and prints in walk order (ordered_output.h). The
// summary goes to standard error (diagnostics.h) and the exit status says what happened:
// 0 nothing found, 1 something found, 2 usage error, 3 an input could not be read, 101
// standard output could not be written, 130 (SIGINT) or 143 (SIGTERM) the scan was stopped.
//
// Where the next features plug in:
//   - Validated identifiers: the rule set "identifiers" (engines/identifier_rule_set.cc) reports
//     each finding's confidence; --show-rejected and --min-confidence filter findings where
//     the workers receive them (ScanOptions::reports); --redact runs redact_run.h instead of
//     the scan, with --redact-style and --token-key-file.
//   - Suppressions (suppression_setup.h): the project file is found from a first reading of
//     the command line, its custom rules join the registry before the real reading, and the
//     Suppressor fingerprints and filters every finding in the workers (suppressor.h).
//   - Python: the package wraps engines::LineScanner and RuleSetRegistry directly (no command
//     line); --pipe/--pipe-plain are option rows selecting a printer that rewrites standard
//     input to standard output line by line.
#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

#include "console/fatal.h"
#include "console/platform/console.h"
#include "console/stdout_sink.h"
#include "console/text_style.h"
#include "engines/line_scanner.h"
#include "engines/rule_sets.h"
#include "scan/cli/command_line.h"
#include "scan/diagnostics.h"
#include "scan/escape.h"
#if TOLMARK_HAVE_HISTORY
#include "scan/history_run.h"
#endif
#include "scan/inventory_update.h"
#include "scan/pipe_mode.h"
#include "scan/platform/files.h"
#include "scan/platform/interrupt.h"
#include "scan/printer.h"
#include "scan/redact_run.h"
#include "scan/report_collector.h"
#include "scan/scan_run.h"
#include "scan/suppression_setup.h"

namespace tolmark::scan::cli {
namespace {

// The name help and usage lines show: the last component of the program's path (on Windows
// without ".exe"), or the usual name when there is none.
std::string program_name(const std::vector<std::string>& command_line) {
  if (command_line.empty()) return std::string(kProgramName);
  const std::string name = console::platform::program_name(command_line[0]);
  return name.empty() ? std::string(kProgramName) : name;
}

int run(int argc, char** argv) {
  engines::RuleSetRegistry registry = engines::builtin_rule_sets();
  const console::StyleEnvironment style = console::platform::style_environment();
  const bool stderr_terminal = console::platform::is_styling_terminal(2);
  const std::vector<std::string> command_line = console::platform::command_line(argc, argv);
  ParseContext context;
  context.program = program_name(command_line);
  context.rule_set_names = registry.names();
  context.style_stdout = console::should_style(style, console::platform::is_styling_terminal(1));
  context.style_stderr = console::should_style(style, stderr_terminal);
  context.stdin_is_terminal = platform::standard_input_is_terminal();

  const std::vector<std::string> words(command_line.begin() + (command_line.empty() ? 0 : 1),
                                       command_line.end());
  const auto fail = [&](std::string_view message) {
    console::StyledText text(context.style_stderr);
    std::string shown;
    append_terminal_text(shown, message);
    text.add(console::Style::kError, "error:").plain(" ").plain(shown).plain("\n");
    (void)console::platform::write_all(2, text.text());
    return 2;
  };

  // A first reading finds the project file, whose custom rule sets --rules may then name.
  ParseContext first_context = context;
  first_context.accept_any_rule_set = true;
  std::optional<LoadedProject> project;
  std::string project_notice;
  const ParseOutcome first_reading = parse_command_line(words, first_context);
  if (const auto* first = std::get_if<ScanOptions>(&first_reading)) {
    auto loaded = load_project_file(*first, registry);
    if (!loaded.ok()) return fail(loaded.error().message);
    project = std::move(loaded).value();
    if (project) {
      project_notice = narrowing_notice(*project, first->redact);
      apply_project_rules(project->file, registry);
    }
    context.rule_set_names = registry.names();
  }

  ParseOutcome outcome = parse_command_line(words, context);
  console::StdoutSink stdout_sink;
  if (const ParseExit* exit = std::get_if<ParseExit>(&outcome)) {
    if (exit->to_stdout) {
      stdout_sink.write_text(exit->text);
      if (const auto failure = stdout_sink.failure()) console::fatal_fault(*failure);
    } else {
      (void)console::platform::write_all(2, exit->text);
    }
    return exit->status;
  }
  ScanOptions& options = std::get<ScanOptions>(outcome);
  if (project) apply_project_options(*project, options);
  for (const std::string& warning :
       exposed_key_warnings(options, std::getenv(kFingerprintKeyVariable))) {
    const std::string line = "warning: " + warning + "\n";
    (void)console::platform::write_all(2, line);
  }
  if (!project_notice.empty()) {
    StderrDiagnostics(options.quiet, stderr_terminal, context.style_stderr)
        .note("project file " + project->path, project_notice);
  }
  auto settings = suppression_settings(options, std::getenv(kFingerprintKeyVariable));
  if (!settings.ok()) return fail(settings.error().message);
  Suppressor suppressor(std::move(settings).value());

  // Rule sets in registry order, whatever the order on the command line.
  std::vector<engines::RuleSet> sets;
  for (const std::string& name : registry.names()) {
    for (const std::string& chosen : options.rule_sets) {
      if (chosen == name) sets.push_back(*registry.make(name));
    }
  }
  const engines::LineScanner scanner(std::move(sets));
  // The sink records a failed write; the run ends on it at once, as a fatal fault.
  const auto print = [&](std::string_view text) {
    stdout_sink.write_text(text);
    if (const auto failure = stdout_sink.failure()) console::fatal_fault(*failure);
  };
  // The inventory is read before anything is scanned: a malformed one ends the run untouched.
  std::vector<report::InventoryRow> inventory;
  if (options.inventory) {
    if (options.redact || options.pipe != PipeMode::kOff) {
      return fail("--inventory records a scan of PATHs or databases; not with --redact or --pipe");
    }
    auto loaded = load_inventory(*options.inventory);
    if (!loaded.ok()) return fail(loaded.error().message);
    inventory = std::move(loaded).value();
  }
  if (options.redact) {
    return run_redaction(options, scanner, print, [](std::string_view line) {
      (void)console::platform::write_all(2, line);
    });
  }

  if (options.pipe != PipeMode::kOff) {
    const int status = run_pipe_mode(options, scanner, suppressor, print);
    auto written = write_recorded_baseline(options, suppressor);
    if (!written.ok()) return fail(written.error().message);
    return status;
  }
  StderrDiagnostics diagnostics(options.quiet, stderr_terminal, context.style_stderr);
  OutputBuffer out([&](std::string_view text) {
    if (diagnostics.wants_progress()) {
      diagnostics.with_progress_erased([&] { print(text); });
    } else {
      print(text);
    }
  });
  const std::string date = scan_date(std::getenv("SOURCE_DATE_EPOCH"));
  const report::ReportFacts facts{date, std::string(kProgramVersion), options.paths,
                                  options.rule_sets, options.inventory ? &inventory : nullptr};
  std::unique_ptr<Printer> printer;
  if (options.format == OutputFormat::kHtml) {
    printer = make_html_printer(out, facts);
  } else if (options.format == OutputFormat::kXlsx) {
#ifdef TOLMARK_HAVE_XLSX
    if (const std::string missing = xlsx_library_missing(); !missing.empty()) {
      return fail("--format xlsx: cannot load libxlsxwriter: " + missing);
    }
    printer = make_xlsx_printer(out, facts);
#else
    return fail("--format xlsx: this build has no workbook support (libxlsxwriter)");
#endif
  } else {
    printer = make_printer(options.format, scanner, out,
                           context.style_stdout && options.format == OutputFormat::kText,
                           options.suppressions.show_fingerprints);
  }
#if TOLMARK_HAVE_HISTORY
  if (options.git || options.staged) {
    const int status = run_history(options, scanner, *printer, diagnostics, suppressor);
    auto written = write_recorded_baseline(options, suppressor);
    if (!written.ok()) return fail(written.error().message);
    return status;
  }
#endif
  report::FindingsTable found;
  if (options.inventory) printer = make_report_collector(std::move(printer), found);
  // SIGINT and SIGTERM stop the scan in order (scan_run.h); the other runs above keep the
  // default action.
  platform::catch_interruptions();
  const RunSummary summary = run_scan(options, scanner, *printer, diagnostics, &suppressor);
  if (options.format == OutputFormat::kText) diagnostics.summary(summary_line(summary));
  if (options.inventory) {
    auto updated = update_inventory(options, std::move(inventory), found, summary.complete(), date);
    if (!updated.ok()) return fail(updated.error().message);
  }
  if (summary.interrupted_by != 0) {
    // A baseline of part of the tree would report the rest as new next time.
    if (options.suppressions.write_baseline) {
      fail("baseline " + *options.suppressions.write_baseline +
           ": not written, the scan was interrupted");
    }
    return summary.exit_status();
  }
  auto written = write_recorded_baseline(options, suppressor);
  if (!written.ok()) return fail(written.error().message);
  return summary.exit_status();
}

}  // namespace
}  // namespace tolmark::scan::cli

int main(int argc, char** argv) {
  // A closed pipe on standard output must be a write error (status 101), not a silent death;
  // on Windows, binary mode and the console's styles.
  tolmark::console::platform::prepare_standard_streams();
  return tolmark::scan::cli::run(argc, argv);
}
