// libFuzzer harness for the output writers of tolmark-scan: the escapes and every printer.
//
// The input is split at its first two NUL bytes into a path, a sample and a value (any bytes,
// invalid UTF-8 included). Whatever they hold:
//   - a JSON string is valid UTF-8, holds no raw control character and parses back;
//   - terminal text is valid UTF-8 without C0, DEL or C1 control characters;
//   - a URI path holds only unreserved characters, "/" and percent escapes;
//   - a CSV field is valid UTF-8 without control characters but tab, CR and LF, never starts
//     with a formula character, and is either unquoted without quote, comma or line break or
//     quoted with every inner quote doubled;
//   - each JSON Lines record and the whole SARIF log parse as JSON;
//   - findings formatted together (as the workers do) print exactly as one by one.
// A broken invariant aborts. Built only with TOLMARK_FUZZ=ON under clang; run by scripts/fuzz.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "base/utf8.h"
#include "engines/line_scanner.h"
#include "engines/rule_sets.h"
#include "scan/escape.h"
#include "scan/printer.h"

namespace {

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

bool has_control(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) return true;
    if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
      return true;
    }
  }
  return false;
}

std::string_view next_field(std::string_view& rest) {
  const std::size_t nul = rest.find('\0');
  const std::string_view field = rest.substr(0, nul);
  rest = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);
  return field;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  const std::string_view path = next_field(rest);
  const std::string_view sample = next_field(rest);
  const std::string_view value = rest;
  using namespace tolmark::scan;

  std::string json;
  append_json_string(json, sample);
  check(tolmark::base::is_valid_utf8(json), "JSON string is not UTF-8");
  check(std::none_of(json.begin(), json.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20; }),
        "raw control character in a JSON string");
  check(nlohmann::json::accept(json), "JSON string does not parse");

  std::string terminal;
  append_terminal_text(terminal, sample);
  check(tolmark::base::is_valid_utf8(terminal), "terminal text is not UTF-8");
  check(!has_control(terminal), "control character reaches the terminal");

  std::string uri;
  append_uri_path(uri, path);
  check(uri.find_first_not_of(
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~/%") ==
            std::string::npos,
        "reserved character in a URI path");

  std::string csv;
  append_csv_field(csv, sample);
  check(tolmark::base::is_valid_utf8(csv), "CSV field is not UTF-8");
  std::string csv_controls = csv;
  std::erase_if(csv_controls, [](char c) { return c == '\t' || c == '\r' || c == '\n'; });
  check(!has_control(csv_controls), "control character in a CSV field");
  check(csv.empty() || std::string_view("=+-@\t\r").find(csv.front()) == std::string_view::npos,
        "CSV field starts as a formula");
  if (csv.empty() || csv.front() != '"') {
    check(csv.find_first_of(",\"\r\n") == std::string::npos, "CSV field needs quotes");
  } else {
    check(csv.size() >= 2 && csv.back() == '"', "CSV field not closed");
    const std::string_view inner = std::string_view(csv).substr(1, csv.size() - 2);
    for (std::size_t i = 0; i < inner.size(); ++i) {
      if (inner[i] != '"') continue;
      check(i + 1 < inner.size() && inner[i + 1] == '"', "lone quote inside a CSV field");
      ++i;
    }
  }

  static const tolmark::engines::LineScanner scanner(
      {tolmark::engines::pii_rule_set(), tolmark::engines::secrets_rule_set()});
  tolmark::engines::ScanFinding finding{"secrets",
                                        "AWS Access Key ID",
                                        1,
                                        0,
                                        7,
                                        3,
                                        3,
                                        99,
                                        std::string(sample),
                                        std::string(value),
                                        tolmark::engines::Confidence::kPattern};
  for (const OutputFormat format :
       {OutputFormat::kText, OutputFormat::kJson, OutputFormat::kSarif, OutputFormat::kCsv}) {
    std::string written;
    {
      OutputBuffer out([&](std::string_view text) { written.append(text); });
      const auto printer = make_printer(format, scanner, out, format == OutputFormat::kText);
      printer->begin_run();
      printer->begin_input(path);
      printer->finding(path, finding);
      printer->finding(path, finding);
      printer->end_input(path);
      printer->end_run(true);
      printer->flush();
    }
    // The workers' way: both findings formatted into one string, handed over at once. It must
    // write exactly what the printer writes finding by finding.
    std::string joined_run;
    {
      OutputBuffer out([&](std::string_view text) { joined_run.append(text); });
      const auto printer = make_printer(format, scanner, out, format == OutputFormat::kText);
      printer->begin_run();
      printer->begin_input(path);
      std::string joined;
      if (printer->format_finding(joined, path, finding) &&
          printer->format_finding(joined, path, finding)) {
        printer->formatted_finding(joined);
      } else {
        printer->finding(path, finding);
        printer->finding(path, finding);
      }
      printer->end_input(path);
      printer->end_run(true);
      printer->flush();
    }
    check(joined_run == written, "findings formatted together differ from one by one");
    if (format == OutputFormat::kSarif) {
      check(nlohmann::json::accept(written), "SARIF log does not parse");
    } else if (format == OutputFormat::kJson) {
      std::size_t start = 0;
      while (start < written.size()) {
        const std::size_t end = written.find('\n', start);
        check(end != std::string::npos, "JSON record without its line feed");
        check(nlohmann::json::accept(written.substr(start, end - start)),
              "JSON record does not parse");
        start = end + 1;
      }
    } else if (format == OutputFormat::kText) {
      check(std::count(written.begin(), written.end(), '\n') == 2, "text finding split a line");
    }
  }
  return 0;
}
