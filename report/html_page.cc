/*
 * Builds one self-contained HTML page from the scan's location rows and facts: a list of facts,
 * two SVG bar charts (findings per rule set and rule, and the ten locations with the most
 * findings), a list of flags, and a table with one row per LocationRow. Every piece of text taken
 * from the data goes through append_html_text. Rows are grouped by key_text, with the rule set and
 * rule blanked when the grouping is per location. Style and script are inline, which the page's
 * Content-Security-Policy allows while it forbids anything loaded from elsewhere.
 */
#include "report/html_page.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

namespace tolmark::report {
namespace {

// Length of the well-formed UTF-8 sequence at text[i], or 0.
std::size_t utf8_length(std::string_view text, std::size_t i) {
  // Requires i < text.size(). The bounds below follow the Unicode table of well-formed sequences.
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char c = byte(i);
  if (c < 0x80) return 1;
  std::size_t n = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    // An E0 lead needs A0..BF next, which rejects overlong three-byte forms.
    if (c == 0xE0) low = 0xA0;
    // An ED lead needs 80..9F next, which rejects surrogates. For example, ED A0 80 (U+D800)
    // returns 0.
    if (c == 0xED) high = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) low = 0x90;
    // An F4 lead needs 80..8F next, which caps the code point at U+10FFFF.
    if (c == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text counts as ill-formed.
  if (i + n > text.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (std::size_t k = 2; k < n; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  }
  return n;
}

// The nth-child rules pick table columns by position: 6 is Count (right-aligned), and 2 and 7 are
// Location and Masked samples (monospace). They must follow the header order in render_html_page.
const char kStyle[] = R"(
body{font:14px/1.4 system-ui,sans-serif;margin:1.5em;color:#1b1b1b;background:#fff}
h1{font-size:1.5em;margin:0 0 .3em}h2{font-size:1.15em;margin:1.4em 0 .4em}
dl.facts{display:grid;grid-template-columns:max-content 1fr;gap:.1em 1em;margin:0}
dl.facts dt{font-weight:600}dl.facts dd{margin:0}
table{border-collapse:collapse;width:100%}th,td{border:1px solid #ccc;padding:.25em .5em;
text-align:left;vertical-align:top}th{background:#eef2f6}#locations td:nth-child(6){text-align:right}
tr.gone td{color:#777}.flag{color:#a40000;font-weight:600}
svg text{font:12px system-ui,sans-serif}code,#locations td:nth-child(2),
#locations td:nth-child(7){font-family:monospace;word-break:break-all}
#filter{margin:.3em 0 .6em;padding:.2em;width:20em}
@media print{body{margin:0}#filter{display:none}th{background:none}tr{break-inside:avoid}}
)";

// Sorting by a click on a header (numbers as numbers), filtering by the text typed.
const char kScript[] = R"(
(function(){var t=document.getElementById('locations');if(!t)return;
var b=t.tBodies[0],f=document.createElement('input');f.id='filter';f.type='search';
f.placeholder='Filter locations';t.parentNode.insertBefore(f,t);
f.addEventListener('input',function(){var q=f.value.toLowerCase();
for(var r of b.rows)r.hidden=q!==''&&r.textContent.toLowerCase().indexOf(q)<0;});
Array.prototype.forEach.call(t.tHead.rows[0].cells,function(h,i){h.style.cursor='pointer';
h.addEventListener('click',function(){var up=h.dataset.dir!=='up';h.dataset.dir=up?'up':'down';
var rs=Array.prototype.slice.call(b.rows);rs.sort(function(x,y){
var a=x.cells[i].textContent,c=y.cells[i].textContent,n=parseFloat(a)-parseFloat(c);
var d=isNaN(n)?a.localeCompare(c):n;return up?d:-d;});rs.forEach(function(r){b.appendChild(r);});});});
})();
)";

struct Bar {
  std::string label;
  std::uint64_t value = 0;
  std::uint64_t validated = 0;
};

// A horizontal bar chart: one row per bar, the validated part darker.
void append_bar_chart(std::string& out, std::string_view id, std::string_view title,
                      const std::vector<Bar>& bars) {
  // top is the largest value and never less than 1, so scaling never divides by zero, even with no
  // bars or only zero values.
  const std::uint64_t top =
      bars.empty()
          ? 1
          : std::max<std::uint64_t>(
                1, std::max_element(bars.begin(), bars.end(), [](const Bar& a, const Bar& b) {
                     return a.value < b.value;
                   })->value);
  // The label column is 320 px wide and bars are at most 360 px; the extra 90 px holds the count
  // text, and each row is 22 px tall.
  constexpr int kLabel = 320, kWidth = 360, kRow = 22;
  const int height = static_cast<int>(bars.size()) * kRow + 4;
  out.append("<svg id=\"")
      .append(id)
      .append("\" role=\"img\" width=\"")
      .append(std::to_string(kLabel + kWidth + 90))
      .append("\" height=\"")
      .append(std::to_string(height))
      .append("\" aria-label=\"");
  append_html_text(out, title);
  out.append("\">");
  for (std::size_t i = 0; i < bars.size(); ++i) {
    const int y = static_cast<int>(i) * kRow + 2;
    const auto scaled = [&](std::uint64_t v) {
      // Scales to the widest bar but keeps any non-zero count at least 1 px wide. For example,
      // with top = 10000 and v = 5, 5*360/10000 is 0, which becomes 1.
      return std::to_string(std::max<std::uint64_t>(v == 0 ? 0 : 1, v * kWidth / top));
    };
    // The title element gives the full label and count as a tooltip.
    out.append("<g><title>");
    append_html_text(out, bars[i].label);
    out.append(": ").append(std::to_string(bars[i].value)).append("</title>");
    out.append("<text x=\"0\" y=\"").append(std::to_string(y + 15)).append("\">");
    std::string label = bars[i].label;
    // The cut counts bytes, so it can split a UTF-8 character; append_html_text then writes U+FFFD
    // for the broken tail.
    if (label.size() > 48) label = label.substr(0, 45) + "...";
    append_html_text(out, label);
    out.append("</text><rect x=\"")
        .append(std::to_string(kLabel))
        .append("\" y=\"")
        .append(std::to_string(y + 3))
        .append("\" height=\"16\" width=\"")
        .append(scaled(bars[i].value))
        .append("\" fill=\"#8fb3d9\"/>");
    // The dark rectangle is drawn after the light one from the same x, so it covers the left part
    // of the bar in proportion to the validated share.
    if (bars[i].validated > 0) {
      out.append("<rect x=\"")
          .append(std::to_string(kLabel))
          .append("\" y=\"")
          .append(std::to_string(y + 3))
          .append("\" height=\"16\" width=\"")
          .append(scaled(bars[i].validated))
          .append("\" fill=\"#1f5a99\"/>");
    }
    out.append("<text x=\"")
        .append(std::to_string(kLabel + kWidth + 6))
        .append("\" y=\"")
        .append(std::to_string(y + 15))
        .append("\">")
        .append(std::to_string(bars[i].value))
        .append("</text></g>");
  }
  out.append("</svg>\n");
}

// NUL separators keep fields apart, so the location "ab" with rule set "c" and the location "a"
// with rule set "bc" give different keys.
std::string key_text(const LocationKey& key) {
  std::string text(location_kind_name(key.kind));
  for (const std::string* part : {&key.location, &key.rule_set, &key.rule}) {
    text.push_back('\0');
    text.append(*part);
  }
  return text;
}

}  // namespace

void append_html_text(std::string& out, std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = utf8_length(text, i);
    // Each ill-formed byte becomes one U+FFFD, and decoding goes on at the next byte.
    if (n == 0) {
      out.append("\xEF\xBF\xBD");
      ++i;
      continue;
    }
    if (n == 1) {
      const char c = text[i];
      switch (c) {
        case '&':
          out.append("&amp;");
          break;
        case '<':
          out.append("&lt;");
          break;
        case '>':
          out.append("&gt;");
          break;
        // Quotes are escaped too, so the result is also usable inside attribute values such as the
        // chart's aria-label.
        case '"':
          out.append("&quot;");
          break;
        case '\'':
          out.append("&#39;");
          break;
        default:
          // Control bytes other than tab and line feed, such as NUL or carriage return, are
          // replaced as well.
          if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n') {
            out.append("\xEF\xBF\xBD");
          } else {
            out.push_back(c);
          }
      }
    } else {
      out.append(text.substr(i, n));
    }
    i += n;
  }
}

std::string render_html_page(const std::vector<LocationRow>& rows, const ReportFacts& facts) {
  std::string out;
  out.append(
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
      "style-src 'unsafe-inline'; script-src 'unsafe-inline'; img-src data:; "
      "form-action 'none'; base-uri 'none'\">\n"
      "<meta name=\"viewport\" content=\"width=device-width\">\n"
      "<title>Personal data inventory</title>\n<style>");
  out.append(kStyle);
  out.append("</style>\n</head>\n<body>\n<h1>Personal data inventory</h1>\n<dl class=\"facts\">");
  const auto fact = [&](std::string_view name, const std::vector<std::string>& values) {
    out.append("<dt>").append(name).append("</dt><dd>");
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (i > 0) out.append(", ");
      out.append("<code>");
      append_html_text(out, values[i]);
      out.append("</code>");
    }
    out.append("</dd>");
  };
  fact("Scanned on", {facts.date});
  fact("Inputs", facts.inputs);
  fact("Rule sets", facts.rule_sets);
  fact("Version", {facts.version});
  std::uint64_t total = 0;
  std::set<std::string> locations;
  for (const LocationRow& row : rows) {
    total += row.total();
    // Blanking the rule set and rule makes the key one per location, so a location found by
    // several rules counts once.
    locations.insert(key_text({row.key.kind, row.key.location, "", ""}));
  }
  fact("Findings",
       {std::to_string(total) + " in " + std::to_string(locations.size()) + " locations"});
  out.append("</dl>\n");

  // Totals by kind, validated part darker.
  std::map<std::pair<std::string, std::string>, Bar> kinds;
  for (const LocationRow& row : rows) {
    // Bars are grouped by rule set and rule. The map orders them by key, and the stable sort by
    // descending value keeps that order among equal totals.
    Bar& bar = kinds[{row.key.rule_set, row.key.rule}];
    bar.label = row.key.rule_set + ": " + row.key.rule;
    bar.value += row.total();
    bar.validated += row.counts[static_cast<std::size_t>(RowConfidence::kValidated)];
  }
  std::vector<Bar> kind_bars;
  for (auto& [key, bar] : kinds) kind_bars.push_back(std::move(bar));
  std::stable_sort(kind_bars.begin(), kind_bars.end(),
                   [](const Bar& a, const Bar& b) { return a.value > b.value; });
  out.append(
      "<h2>Findings by kind</h2>\n<p>Dark: validated by the kind's check; light: "
      "the pattern only.</p>\n");
  append_bar_chart(out, "chart-kinds", "Findings by kind", kind_bars);

  // The locations with the most findings.
  std::unordered_map<std::string, std::size_t> at;
  std::vector<Bar> location_bars;
  for (const LocationRow& row : rows) {
    const std::string key = key_text({row.key.kind, row.key.location, "", ""});
    // The first row of a location records its bar's index; later rows of the same location add to
    // that bar. After sorting by total, only the ten largest are kept.
    auto [it, added] = at.emplace(key, location_bars.size());
    if (added) {
      location_bars.push_back(
          {std::string(location_kind_name(row.key.kind)) + " " + row.key.location, 0, 0});
    }
    location_bars[it->second].value += row.total();
    location_bars[it->second].validated +=
        row.counts[static_cast<std::size_t>(RowConfidence::kValidated)];
  }
  std::stable_sort(location_bars.begin(), location_bars.end(),
                   [](const Bar& a, const Bar& b) { return a.value > b.value; });
  if (location_bars.size() > 10) location_bars.resize(10);
  out.append("<h2>Locations with the most findings</h2>\n");
  append_bar_chart(out, "chart-locations", "Locations with the most findings", location_bars);

  // Flags: full Aadhaar numbers outside a vault; secrets where personal data also sits.
  std::set<std::string> with_secrets, with_personal;
  for (const LocationRow& row : rows) {
    const RowConfidence sure = row.confidence();
    // Only rows whose confidence is validated or pattern mark a location. Rules in the rule set
    // "secrets" count as secrets, and all other rule sets count as personal data.
    if (sure != RowConfidence::kValidated && sure != RowConfidence::kPattern) continue;
    const std::string key = key_text({row.key.kind, row.key.location, "", ""});
    (row.key.rule_set == "secrets" ? with_secrets : with_personal).insert(key);
  }
  out.append("<h2>Flags</h2>\n<ul id=\"flags\">");
  bool any_flag = false;
  std::set<std::string> flagged;
  for (const LocationRow& row : rows) {
    const std::string key = key_text({row.key.kind, row.key.location, "", ""});
    // This item is written once per row that carries the flag, so a location can appear more than
    // once.
    if (row.outside_vault) {
      any_flag = true;
      out.append("<li><span class=\"flag\">Full Aadhaar numbers outside a vault:</span> <code>");
      append_html_text(out, row.key.location);
      out.append("</code></li>");
    }
    // flagged.insert succeeds only once per location, so this item appears at most once for it, at
    // its first row.
    if (with_secrets.contains(key) && with_personal.contains(key) && flagged.insert(key).second) {
      any_flag = true;
      out.append("<li><span class=\"flag\">Secrets next to personal data:</span> ");
      out.append(location_kind_name(row.key.kind)).append(" <code>");
      append_html_text(out, row.key.location);
      out.append("</code></li>");
    }
  }
  if (!any_flag) out.append("<li>None.</li>");
  out.append("</ul>\n");

  // The table.
  std::unordered_map<std::string, const InventoryRow*> officer;
  if (facts.inventory != nullptr) {
    // Inventory rows are keyed by their full key; with duplicate keys, emplace keeps the first
    // one.
    for (const InventoryRow& row : *facts.inventory) officer.emplace(key_text(row.key), &row);
  }
  out.append(
      "<h2>Locations</h2>\n<table id=\"locations\">\n<thead><tr><th>Kind of location</th>"
      "<th>Location</th><th>Rule set</th><th>Kind of data</th><th>Confidence</th>"
      "<th>Count</th><th>Masked samples</th>");
  // The extra header cells appear under the same condition as the body cells at the end of each
  // row, so the columns stay aligned.
  if (facts.inventory != nullptr) {
    for (std::string_view name : kOfficerColumns) out.append("<th>").append(name).append("</th>");
  }
  out.append("</tr></thead>\n<tbody>\n");
  // End tags of cells and rows are left out (HTML allows it): they would be a third of a
  // large page.
  for (const LocationRow& row : rows) {
    out.append("<tr><td>").append(location_kind_name(row.key.kind)).append("<td>");
    append_html_text(out, row.key.location);
    out.append("<td>");
    append_html_text(out, row.key.rule_set);
    out.append("<td>");
    append_html_text(out, row.key.rule);
    out.append("<td>").append(row_confidence_name(row.confidence()));
    if (row.outside_vault) out.append(" <b class=\"flag\">outside vault</b>");
    out.append("<td>").append(std::to_string(row.total())).append("<td>");
    for (std::size_t i = 0; i < row.samples.size(); ++i) {
      if (i > 0) out.append("<br>");
      append_html_text(out, row.samples[i]);
    }
    if (facts.inventory != nullptr) {
      const auto it = officer.find(key_text(row.key));
      for (std::size_t i = 0; i < kOfficerColumns.size(); ++i) {
        out.append("<td>");
        // A row with no inventory entry still gets its empty cells.
        if (it != officer.end()) append_html_text(out, it->second->officer[i]);
      }
    }
    out.push_back('\n');
  }
  // The script comes after the table, so the table exists when the script looks it up.
  out.append("</tbody>\n</table>\n<script>");
  out.append(kScript);
  out.append("</script>\n</body>\n</html>\n");
  return out;
}

}  // namespace tolmark::report
