// The pipe mode of tolmark-scan; see pipe_mode.h. Records are read by json_record.h; findings
// are written with the escapes of the JSON printer.
#include "scan/pipe_mode.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "console/platform/console.h"
#include "console/stdout_sink.h"
#include "engines/rule_sets.h"
#include "scan/escape.h"
#include "scan/json_finding.h"
#include "scan/json_record.h"
#include "scan/platform/files.h"

namespace tolmark::scan {
namespace {

constexpr std::size_t kReadSize = 64 * 1024;

void append_error(std::string& out, std::string_view id, std::string_view message) {
  out.append("{\"id\":").append(id).append(",\"error\":");
  append_json_string(out, message);
  out.append("}\n");
}

void append_findings(std::string& out, std::string_view id, std::string_view text,
                     std::size_t replaced, std::uint64_t number,
                     const engines::LineScanner& scanner, Suppressor* suppressor,
                     const ScanOptions& reported) {
  out.append("{\"id\":").append(id).append(",\"findings\":[");
  bool first = true;
  Suppressor::Input input("-", number);
  if (suppressor != nullptr) suppressor->see_text(input, text, 1);
  scanner.scan(text, engines::TextPosition{}, [&](engines::ScanFinding&& finding) {
    if (!reported.reports(finding.confidence)) return;
    if (suppressor != nullptr) {
      Suppressor::Verdict verdict =
          suppressor->admit(input, finding.rule_set, finding.rule, finding.value, finding.line);
      if (!verdict.report) return;
      finding.fingerprint = std::move(verdict.fingerprint);
    }
    if (!first) out.push_back(',');
    first = false;
    out.push_back('{');
    append_json_finding_members(out, finding);
    out.push_back('}');
  });
  out.append("]");
  if (replaced > 0) out.append(",\"replaced\":").append(std::to_string(replaced));
  out.append("}\n");
}

std::string_view without_carriage_return(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace

void append_pipe_answer(std::string& out, std::string_view record, std::uint64_t number,
                        PipeMode input, const engines::LineScanner& scanner, Suppressor* suppressor,
                        const ScanOptions& reported) {
  record = without_carriage_return(record);
  if (input == PipeMode::kPlainLines) {
    append_findings(out, std::to_string(number), record, 0, number, scanner, suppressor, reported);
    return;
  }
  const JsonRecord json = read_json_record(record);
  if (json.error) {
    append_error(out, json.id, *json.error);
  } else {
    append_findings(out, json.id, json.text, json.text_replaced, number, scanner, suppressor,
                    reported);
  }
}

void append_pipe_overlong(std::string& out, std::uint64_t number, PipeMode input,
                          std::size_t max_record) {
  const std::string id = input == PipeMode::kPlainLines ? std::to_string(number) : "null";
  append_error(out, id, "the line is longer than " + std::to_string(max_record) + " bytes");
}

PipeResult run_pipe(int in_fd, PipeMode input, std::size_t max_record,
                    const engines::LineScanner& scanner, Suppressor* suppressor,
                    const std::function<void(std::string_view)>& write,
                    const ScanOptions& reported) {
  PipeResult result;
  std::string pending;    // the start of a line whose line feed has not come yet
  bool overlong = false;  // the current line passed max_record and is being skipped
  std::string out;
  std::string chunk(kReadSize, '\0');
  for (;;) {
    if (!out.empty()) {
      write(out);
      out.clear();
    }
    const long long got = platform::read_some(in_fd, chunk.data(), chunk.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      result.read_errno = errno;
      return result;
    }
    if (got == 0) break;
    std::string_view data(chunk.data(), static_cast<std::size_t>(got));
    while (!data.empty()) {
      const std::size_t line_feed = data.find('\n');
      const std::string_view piece = data.substr(0, line_feed);
      if (!overlong && pending.size() + piece.size() > max_record + 1) {
        overlong = true;  // +1: a carriage return before the line feed may still come
        pending.clear();
      }
      if (!overlong) pending.append(piece);
      if (line_feed == std::string_view::npos) break;
      data.remove_prefix(line_feed + 1);
      ++result.records;
      if (overlong || without_carriage_return(pending).size() > max_record) {
        append_pipe_overlong(out, result.records, input, max_record);
      } else {
        append_pipe_answer(out, pending, result.records, input, scanner, suppressor, reported);
      }
      pending.clear();
      overlong = false;
    }
  }
  if (overlong || !pending.empty()) {  // a last line without its line feed
    ++result.records;
    if (overlong || without_carriage_return(pending).size() > max_record) {
      append_pipe_overlong(out, result.records, input, max_record);
    } else {
      append_pipe_answer(out, pending, result.records, input, scanner, suppressor, reported);
    }
  }
  if (!out.empty()) write(out);
  return result;
}

std::optional<std::string> pipe_conflict(const ScanOptions& options,
                                         const std::vector<std::string>& given) {
  if (options.pipe == PipeMode::kOff) return std::nullopt;
  if (!options.paths.empty()) return "";
  bool pipe_seen = false;
  for (const std::string& name : given) {
    if (name == "pipe" || name == "pipe-plain") {
      if (pipe_seen) return name;
      pipe_seen = true;
    } else if (name == "format" || name == "threads" || name == "follow" || name == "exclude" ||
               name == "max-filesize") {
      return name;  // the walk, the printers and the workers are not used
    }
  }
  return std::nullopt;
}

int run_pipe_mode(const ScanOptions& options, const engines::LineScanner& scanner,
                  Suppressor& suppressor, const std::function<void(std::string_view)>& write) {
  const PipeResult result = run_pipe(platform::kStandardInput, options.pipe, options.max_line,
                                     scanner, &suppressor, write, options);
  if (result.read_errno == 0) return 0;
  const std::string message =
      "error: standard input: read failed: " + std::string(std::strerror(result.read_errno)) + "\n";
  (void)console::platform::write_all(2, message);
  return 3;
}

}  // namespace tolmark::scan
