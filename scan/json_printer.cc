// JSON Lines: one object per finding, keys in snake_case, nothing else on standard output
// (no summary record), so every line parses on its own:
//   {"path":"a.txt","line":3,"column":7,"offset":41,"rule_set":"pii",
//    "rule":"Customer Personal Email","sample":"asha@example.****","confidence":"pattern"}
// and, when a fingerprint key is set, "fingerprint":"<32 hex digits>" last. A finding of a
// history scan has "commit", "author", "email", "date" and "summary" after the path, and no
// "offset" (a line added by a commit has no place in one whole file).
// A path that is not valid UTF-8 shows U+FFFD for each byte that is not.
#include "scan/column_record.h"
#include "scan/escape.h"
#include "scan/json_finding.h"
#include "scan/printer.h"

namespace tolmark::scan {
namespace {

class JsonPrinter final : public Printer {
 public:
  explicit JsonPrinter(OutputBuffer& out) : out_(out) {}

  void finding(std::string_view path, const engines::ScanFinding& finding) override {
    format_finding(out_.text(), path, finding);
    out_.maybe_flush();
  }

  bool format_finding(std::string& text, std::string_view path,
                      const engines::ScanFinding& finding) const override {
    text.append("{\"path\":");
    append_json_string(text, path);
    text.push_back(',');
    if (commit_ != nullptr) {
      for (const auto& [name, value] :
           {std::pair<std::string_view, const std::string&>{"commit", commit_->id},
            {"author", commit_->author},
            {"email", commit_->email},
            {"date", commit_->date},
            {"summary", commit_->summary}}) {
        text.push_back('"');
        text.append(name).append("\":");
        append_json_string(text, value);
        text.push_back(',');
      }
    }
    append_json_finding_members(text, finding, commit_ == nullptr);
    text.append("}\n");
    return true;
  }

  void formatted_finding(std::string_view bytes) override {
    out_.text().append(bytes);
    out_.maybe_flush();
  }

  // {"kind":"column","database":..,"schema":..,"table":..,"column":..,"json_path":..,
  //  "rule_set":..,"rule":..,"confidence":..,"sampled":..,"matched":..,"share":..,
  //  "samples":[..],"reason":..,"outside_vault":true}; schema, json_path, reason and
  //  outside_vault only where they apply.
  void column_verdict(const db::ColumnVerdict& verdict) override {
    std::string& text = out_.text();
    const auto member = [&](std::string_view key, std::string_view value) {
      text.append(",\"").append(key).append("\":");
      append_json_string(text, value);
    };
    text.append("{\"kind\":\"column\"");
    member("database", verdict.database);
    if (!verdict.schema.empty()) member("schema", verdict.schema);
    member("table", verdict.table);
    member("column", verdict.column);
    if (!verdict.json_path.empty()) member("json_path", verdict.json_path);
    member("rule_set", verdict.rule_set);
    member("rule", verdict.rule);
    member("confidence", db::column_confidence_name(verdict.confidence));
    text.append(",\"sampled\":").append(std::to_string(verdict.sampled));
    text.append(",\"matched\":").append(std::to_string(verdict.matched));
    text.append(",\"share\":").append(share_text(verdict.share));
    text.append(",\"samples\":[");
    for (std::size_t i = 0; i < verdict.samples.size(); ++i) {
      if (i > 0) text.push_back(',');
      append_json_string(text, verdict.samples[i]);
    }
    text.push_back(']');
    if (!verdict.reason.empty()) member("reason", verdict.reason);
    if (verdict.outside_vault) text.append(",\"outside_vault\":true");
    text.append("}\n");
    out_.maybe_flush();
  }

  void flush() override { out_.flush(); }

 private:
  OutputBuffer& out_;
};

}  // namespace

std::unique_ptr<Printer> make_json_printer(OutputBuffer& out) {
  return std::make_unique<JsonPrinter>(out);
}

}  // namespace tolmark::scan
