// Precision and recall of the identifier catalogue against the personal-data sniffer's fixed
// rules, per kind, on a labelled corpus generated here; and the cost of redaction as a ratio to
// the plain scan. Targets: every validated kind (Aadhaar, Virtual ID, PAN, GSTIN, card) finds
// 100% of the planted valid identifiers with at least 99.5% precision.
//
// The corpus (seeded, so every run sees the same text) is one record per line: a sentence with
// one planted identifier of a known kind, or one confuser that no kind should report: card
// numbers (for the sniffer's Aadhaar rule), 12-digit payment references, 16-digit transaction
// and order ids, order and invoice ids, timestamps, landline and foreign phone numbers, product
// codes. Valid identifiers are
// generated with their check algorithms (tests/engines/identifier_examples.h).
//
// A finding counts as a true positive when it overlaps a planted identifier of its own kind
// (the sniffer's mobile rule leaves out a "+91 " prefix, for instance); every other finding is
// a false positive; a planted identifier that no finding of its kind overlaps is a miss. The
// catalogue is counted as tolmark-scan reports it by default: validated and pattern findings.
//
// The corpus also plants the forms people type (lower-case PAN, GSTIN, passport and EPIC;
// Aadhaar numbers and Virtual IDs grouped by colons and dots or written in Devanagari digits)
// and, as confusers, the traps of real text (short commit hashes, user@host, padded counters,
// spreadsheet ranges, numbers in URLs and versions, YYYYMMDDhhmm timestamps, names shaped like
// old vehicle marks such as "ARM 64" or "MNG-6181"); card numbers are sometimes written in
// Devanagari digits and vehicle marks in the old three-letter series ("DLA 1234"). After the
// table, the planted identifiers that --redact (default options) leaves in the clear, per kind.
//
// The per-file chance-rate rule: files of bare twelve- and sixteen-digit ids (order numbers, one
// in ten passing Verhoeff by chance), files of real Aadhaar numbers and Virtual IDs, and files
// that mix 30 real ones into 70 ids, each scanned as tolmark-scan scans a file (the chance-rate
// hold of scan/); the table counts what is reported as Aadhaar or Virtual ID in each, without and
// with the rule.
//
// Redaction: the default rule sets (identifiers, secrets) scan the corpus once as tolmark-scan
// does (line scanner), then redact it through the streaming filter (last4, 64 KiB writes); the
// ratio is redaction time over scan time, best of three each.
//
// How to run (from the repository root):
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOLMARK_BUILD_BENCH=ON
//   cmake --build build-bench --target identifiers_bench
//   build-bench/bin/identifiers_bench [RECORDS]        # default 60000 records
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engines/dpdp_pii_sniffer.h"
#include "engines/identifier_catalogue.h"
#include "engines/line_scanner.h"
#include "engines/redaction.h"
#include "engines/rule_sets.h"
#include "scan/chance_rate_hold.h"
#include "scan/options.h"
#include "scan/redact_run.h"
#include "tests/engines/identifier_examples.h"

namespace tolmark::bench {
namespace {

namespace examples = engines::examples;

struct Planted {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::string kind;  // a catalogue label, or "" for a confuser
};

struct Corpus {
  std::string text;
  std::vector<Planted> planted;
  std::map<std::string, std::size_t> confusers;  // by type, for the report
};

class Generator {
 public:
  explicit Generator(unsigned seed) : random_(seed) {}

  std::size_t pick(std::size_t n) { return static_cast<std::size_t>(random_() % n); }
  unsigned seed() { return static_cast<unsigned>(random_()); }
  std::string digits(std::size_t n) { return examples::digits(n, seed()); }
  std::string letters(std::size_t n, std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ") {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out.push_back(alphabet[pick(alphabet.size())]);
    return out;
  }
  template <std::size_t N>
  std::string one_of(const char* const (&items)[N]) {
    return items[pick(N)];
  }

  std::string pan() {
    std::string serial = digits(4);
    if (serial == "0000") serial = "0001";  // serials run from 0001 to 9999
    return letters(3) + letters(1, "PCHFATBLJG") + letters(1) + serial + letters(1);
  }

  std::string spaced(const std::string& number) {
    switch (pick(6)) {
      case 0:
      case 1:
        return examples::grouped(number, ' ');
      case 2:
        return examples::grouped(number, '-');
      case 3:
        return examples::grouped(number, " -:."[pick(4)]);
      case 4:
        return pick(4) == 0 ? devanagari(examples::grouped(number, ' ')) : number;
      default:
        return number;
    }
  }

  // Each ASCII digit written as its Devanagari digit (U+0966 is zero).
  static std::string devanagari(const std::string& ascii) {
    std::string out;
    for (char c : ascii) {
      if (c < '0' || c > '9') {
        out.push_back(c);
        continue;
      }
      out += "\xe0\xa5";
      out.push_back(static_cast<char>(0xA6 + (c - '0')));
    }
    return out;
  }

  // Now and then the value as people type it into forms: in lower case.
  std::string typed(std::string value) {
    if (pick(5) == 0) {
      for (char& c : value) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return value;
  }

  // A valid identifier of `kind` and a sentence around it.
  std::pair<std::string, std::string> identifier(const std::string& kind) {
    if (kind == "AADHAAR") {
      return {spaced(examples::aadhaar(seed())),
              one_of({"Aadhaar: {}", "UID {} verified", "my aadhaar no is {} pls update",
                      "KYC done with Aadhaar {}.", "aadhaar number - {}"})};
    }
    if (kind == "AADHAAR_VID") {
      return {spaced(examples::virtual_id(seed())),
              one_of({"VID: {}", "Virtual ID {} generated", "use your VID {} for eKYC"})};
    }
    if (kind == "PAN") {
      return {typed(pan()), one_of({"PAN: {}", "PAN card {} linked", "pan no {}, dob 12/04/1987"})};
    }
    if (kind == "GSTIN") {
      static const char* const kStates[] = {"27", "29", "07", "33", "24", "09", "36", "19"};
      const std::string payload = one_of(kStates) + pan() + letters(1, "123456789") + "Z";
      return {typed(examples::with_gstin_check(payload)),
              one_of({"GSTIN: {}", "supplier GSTIN {} (regular)", "GST no. {}"})};
    }
    if (kind == "CARD") {
      static const char* const kPrefixes[] = {"4",    "51", "55", "2221", "37",
                                              "6011", "60", "65", "3528", "62"};
      const std::string prefix = one_of(kPrefixes);
      const std::size_t length = prefix == "37" ? 15 : 16;
      const std::string number = examples::card(prefix, length, seed());
      std::string shown =
          length == 16 && pick(2) == 0 ? examples::grouped(number, " -"[pick(2)]) : number;
      if (pick(8) == 0) shown = devanagari(shown);
      return {shown, one_of({"card {} exp 09/27", "paid with card no {}", "CC: {}"})};
    }
    if (kind == "IFSC") {
      return {letters(4) + "0" + letters(1) + digits(5),
              one_of({"IFSC {}", "IFSC code: {}, branch Andheri"})};
    }
    if (kind == "PASSPORT") {
      // The second and the last digit are never 0.
      return {
          typed(letters(1) + std::to_string(1 + pick(9)) + digits(5) + std::to_string(1 + pick(9))),
          one_of({"Passport No. {}", "passport {} valid till 2031"})};
    }
    if (kind == "EPIC") {
      return {typed(letters(3) + digits(7)), one_of({"EPIC {}", "voter id {}"})};
    }
    if (kind == "UPI") {
      static const char* const kHandles[] = {"okaxis", "okhdfcbank", "oksbi",
                                             "ybl",    "paytm",      "ibl"};
      const std::string name = "ravi." + letters(3, "abcdefghijklmnopqrstuvwxyz");
      return {name + "@" + one_of(kHandles), one_of({"pay to {}", "UPI: {} (Ravi)"})};
    }
    if (kind == "VEHICLE") {
      static const char* const kStates[] = {"KA", "MH", "DL", "TN", "UP", "WB", "GJ", "TS"};
      if (pick(6) == 0) {
        return {std::to_string(21 + pick(5)) + " BH " + digits(4) + " " +
                    letters(2, "ABCDEFGHJKLMNPQRSTUVWXYZ"),
                "vehicle no {}"};
      }
      if (pick(6) == 0) {  // the old three-letter series of before 1989
        return {one_of(kStates) + letters(1) + " " + std::to_string(1 + pick(9)) + digits(3),
                one_of({"old car {} (1978 model)", "reg. no. {}"})};
      }
      const std::string sep = pick(2) ? " " : "";
      return {one_of(kStates) + sep + std::to_string(1 + pick(99)) + sep + letters(1 + pick(3)) +
                  sep + digits(4),
              one_of({"vehicle {} parked at gate 2", "reg. no. {}", "truck {} dispatched"})};
    }
    if (kind == "DRIVING_LICENCE") {
      static const char* const kStates[] = {"KA", "MH", "DL", "HR", "UP", "RJ", "KL", "AP"};
      return {one_of(kStates) + digits(2) + " " + std::to_string(1990 + pick(35)) + digits(7),
              one_of({"DL no {}", "driving licence {} valid till 2040"})};
    }
    if (kind == "MOBILE") {
      const std::string number = std::to_string(6 + pick(4)) + digits(9);
      static const char* const kForms[] = {"", "+91 ", "+91-"};
      return {one_of(kForms) + number, one_of({"call {}", "mobile: {}", "ph {} (whatsapp)"})};
    }
    // EMAIL
    static const char* const kDomains[] = {"example.com", "mail.example.in", "corp.example.co.in"};
    return {letters(5, "abcdefghijklmnopqrstuvwxyz") + "." + digits(2) + "@" + one_of(kDomains),
            one_of({"mail {}", "email: {}", "write to {} today"})};
  }

  // A confuser: something that looks like an identifier and is not one.
  std::pair<std::string, std::string> confuser(std::string& type) {
    switch (pick(9)) {
      case 8:
        return real_text_trap(type);
      case 0:
        type = "card number";
        return identifier("CARD");
      case 1:
        type = "12-digit payment reference";
        return {std::to_string(2 + pick(8)) + digits(11),
                one_of({"UPI ref {}", "UTR {} credited", "txn id {}"})};
      case 2:
        type = "order or invoice id";
        switch (pick(4)) {
          case 0:
            return {digits(3) + "-" + digits(7) + "-" + digits(7), "Order #{} shipped"};
          case 1:
            return {"INV/2024/" + digits(5), "invoice {} due"};
          case 2:
            return {"OD" + digits(18), "order {} placed"};
          default:
            return {"ORD-" + digits(12), "ref {}"};
        }
      case 3:
        type = "timestamp";
        switch (pick(4)) {
          case 0:
            return {"2024-0" + std::to_string(1 + pick(9)) + "-1" + digits(1) + "T10:" + digits(1) +
                        "5:3" + digits(1) + "Z",
                    "at {}"};
          case 1:
            return {"17" + digits(11), "ts={}"};
          case 2:
            // YYYYMMDDhhmm: one in ten passes the Aadhaar check.
            return {"20" + std::to_string(10 + pick(15)) + "0" + std::to_string(1 + pick(9)) +
                        std::to_string(10 + pick(18)) + std::to_string(10 + pick(13)) +
                        std::to_string(10 + pick(49)),
                    "backup-{} done"};
          default:
            return {"2024031" + digits(1) + "1045" + digits(2), "batch {}"};
        }
      case 4:
        type = "landline or foreign phone";
        switch (pick(3)) {
          case 0:
            return {"022-2" + digits(3) + " " + digits(4), "office {}"};
          case 1:
            return {"+1 415 555 0" + digits(3), "US desk {}"};
          default:
            return {"+44 20 7946 0" + digits(3), "London {}"};
        }
      case 5:
        type = "product code";
        switch (pick(4)) {
          case 0:
            return {"SKU-" + digits(5) + "-BLK", "item {}"};
          case 1:
            return {"B0" + letters(1) + digits(1) + letters(6), "ASIN {}"};
          case 2:
            return {"HX" + digits(4) + "PRO", "model {}"};
          default:
            return {letters(2) + digits(2) + letters(3) + digits(2), "part {}"};
        }
      case 6:
        type = "16-digit transaction id";
        return {std::to_string(1 + pick(9)) + digits(15),
                one_of({"Transaction ID: {}", "order no. {} confirmed", "Txn Ref {} (NEFT)"})};
      default:
        type = "plain number";
        return {digits(1 + pick(9)), "qty {} units"};
    }
  }

  // What real text no one here wrote holds by the thousand: short commit hashes in changelogs
  // (all digits, or hexadecimal shaped like a PAN or EPIC), user@host addresses, padded
  // counters and spreadsheet ranges, numbers inside URLs and versions; and from test reports,
  // rows of four-digit numbers, bug ids shaped like an EPIC, tests named after their bug
  // (shaped like a passport) and library names shaped like a PAN.
  std::pair<std::string, std::string> real_text_trap(std::string& type) {
    type = "real-text trap";
    const std::string hash = std::to_string(6 + pick(4)) + digits(9);
    switch (pick(13)) {
      case 9: {
        std::string row = std::to_string(1 + pick(9)) + digits(3);
        for (int group = 1; group < 10; ++group)
          row += " " + std::to_string(1 + pick(9)) + digits(3);
        return {row, "  {} "};
      }
      case 10: {
        const std::string bug = "bug" + digits(7);
        return {bug, pick(2) ? "keywords={} othervm" : "<td>{} bug" + digits(7) + "</td>"};
      }
      case 11: {
        const std::string test = "B" + std::to_string(1 + pick(9)) + digits(6);
        return {test, "<li>sun/net/" + test + ".java: wrong separator {}"};
      }
      case 12:
        return {"lib" + letters(1, "abcdefghijklmnopqrstuvwxyz") + "p" + digits(4) +
                    letters(1, "abcdefghijklmnopqrstuvwxyz"),
                "PASS: Build {}.so"};
      case 8:  // shaped like an old three-letter vehicle mark
        return {one_of({"ARM 64", "APU 0405", "MNG-6181", "ASN1", "DDR4", "UPS 2019", "ISO 9001"}),
                "see {} notes"};
      case 0:
        return {hash, "* [`{}`](https://github.com/o/r/commit/" + hash + "ab12cd) - fix"};
      case 1:
        return {hash, "(merge {} ab/some-topic later to maint)."};
      case 2:
        return {letters(3, "abcdef") + letters(1, "abcf") + letters(1, "abcdef") + digits(4) +
                    letters(1, "abcdef"),
                "* [`{}`] - **deps**: update"};
      case 3:
        return {one_of({"root@localhost", "git@main", "sr@latin", "postgresql@version", "TIM@sea",
                        "www-data@web"}),
                "owner {}"};
      case 4:
        return {letters(1) + "000" + digits(3) + "0", "counter {}"};
      case 5:
        return {"A1-XFD1048576", "=SUM({})"};
      case 6:
        return {hash, "see https://example.org/?id={}&x=1"};
      default:
        return {"1." + hash, "version {}"};
    }
  }

 private:
  std::mt19937 random_;
};

const char* const kKinds[] = {"AADHAAR",        "AADHAAR_VID", "PAN", "GSTIN",  "CARD",  "IFSC",
                              "PASSPORT",       "EPIC",        "UPI", "MOBILE", "EMAIL", "VEHICLE",
                              "DRIVING_LICENCE"};

Corpus make_corpus(std::size_t records) {
  Generator g(20261215);
  Corpus corpus;
  static const char* const kFiller[] = {"Dear customer,",   "Ticket 42:", "note -", "", "FYI",
                                        "Re: your request,"};
  for (std::size_t i = 0; i < records; ++i) {
    std::string kind;
    std::pair<std::string, std::string> item;
    if (g.pick(3) == 0) {
      std::string type;
      item = g.confuser(type);
      ++corpus.confusers[type];
      // A card number confuses the sniffer's Aadhaar rule, but it is a card: the catalogue
      // is right to report it as one.
      if (type == "card number") kind = "CARD";
    } else {
      kind = kKinds[g.pick(std::size(kKinds))];
      item = g.identifier(kind);
    }
    const auto& [value, sentence] = item;
    const std::size_t hole = sentence.find("{}");
    corpus.text += g.one_of(kFiller);
    corpus.text += " ";
    corpus.text += sentence.substr(0, hole);
    const std::size_t begin = corpus.text.size();
    corpus.text += value;
    corpus.planted.push_back(Planted{begin, corpus.text.size(), kind});
    corpus.text += sentence.substr(hole + 2);
    corpus.text += i % 5 == 4 ? "\r\n" : "\n";
  }
  return corpus;
}

struct Found {
  std::size_t begin;
  std::size_t end;
  std::string kind;
};

struct Tally {
  std::size_t planted = 0, true_positive = 0, false_positive = 0, found_planted = 0;
};

std::map<std::string, Tally> tally(const Corpus& corpus, const std::vector<Found>& found) {
  std::map<std::string, Tally> tallies;
  for (const Planted& p : corpus.planted) {
    if (!p.kind.empty()) ++tallies[p.kind].planted;
  }
  // Planted spans are in text order and disjoint: find the one a finding overlaps.
  auto overlapped = [&](const Found& f) -> const Planted* {
    auto it = std::partition_point(corpus.planted.begin(), corpus.planted.end(),
                                   [&](const Planted& p) { return p.end <= f.begin; });
    if (it != corpus.planted.end() && it->begin < f.end) return &*it;
    return nullptr;
  };
  std::map<const Planted*, bool> hit;
  for (const Found& f : found) {
    const Planted* p = overlapped(f);
    Tally& t = tallies[f.kind];
    if (p != nullptr && p->kind == f.kind) {
      ++t.true_positive;
      if (!hit[p]) {
        hit[p] = true;
        ++t.found_planted;
      }
    } else {
      ++t.false_positive;
    }
  }
  return tallies;
}

std::vector<Found> sniffer_findings(const std::string& text) {
  static const std::map<std::string, std::string> kKindOf = {
      {"Indian Aadhaar UIDAI Number", "AADHAAR"},
      {"Indian Income Tax PAN Card", "PAN"},
      {"Indian Phone / Mobile Number", "MOBILE"},
      {"Customer Personal Email", "EMAIL"}};
  const engines::DpdpPiiSniffer sniffer;
  std::vector<Found> found;
  for (const engines::PatternRule& rule : sniffer.rules()) {
    for (const regex::Match& m : rule.pattern.find_all(text)) {
      found.push_back(Found{m.begin, m.end, kKindOf.at(rule.name)});
    }
  }
  return found;
}

std::vector<Found> catalogue_findings(const std::string& text) {
  const engines::LineScanner scanner({engines::identifiers_rule_set()});
  const std::vector<std::string>& labels = scanner.sets()[0].labels;
  std::vector<Found> found;
  for (const engines::ScanFinding& f : scanner.scan_all(text)) {
    if (f.confidence == engines::Confidence::kRejected) continue;
    found.push_back(Found{f.offset, f.offset + f.value.size(), labels[f.rule_index]});
  }
  return found;
}

std::string percent(std::size_t part, std::size_t whole) {
  if (whole == 0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.2f%%", 100.0 * static_cast<double>(part) / whole);
  return text;
}

// Aadhaar numbers and Virtual IDs reported in files, without and with the per-file rule.
struct FileRuleTally {
  std::size_t files = 0, planted = 0;
  std::size_t true_without = 0, false_without = 0, true_with = 0, false_with = 0;
};

void scan_file(const engines::LineScanner& scanner, const std::string& text,
               const std::set<std::string>& real, FileRuleTally& tally) {
  const std::vector<std::string>& labels = scanner.sets()[0].labels;
  for (const bool rule : {false, true}) {
    scan::ChanceRateHold hold(scanner, rule);
    std::size_t true_found = 0, false_found = 0;
    const scan::ChanceRateHold::Emit emit = [&](engines::ScanFinding&& f) {
      const std::string& label = labels[f.rule_index];
      if (f.confidence != engines::Confidence::kValidated ||
          (label != "AADHAAR" && label != "AADHAAR_VID")) {
        return;
      }
      ++(real.count(f.value) ? true_found : false_found);
    };
    scanner.scan(text, engines::TextPosition{}, [&](engines::ScanFinding&& f) {
      hold.count(f);
      hold.offer(std::move(f), emit);
    });
    hold.finish(emit);
    (rule ? tally.true_with : tally.true_without) += true_found;
    (rule ? tally.false_with : tally.false_without) += false_found;
  }
  ++tally.files;
  tally.planted += real.size();
}

std::map<std::string, FileRuleTally> file_rule_tallies() {
  Generator g(20261216);
  const engines::LineScanner scanner({engines::identifiers_rule_set()});
  std::map<std::string, FileRuleTally> tallies;
  auto id = [&](std::size_t length) {
    return std::to_string(1 + g.pick(9)) + g.digits(length - 1);
  };
  for (unsigned file = 0; file < 100; ++file) {
    const std::size_t length = file % 2 == 0 ? 12 : 16;
    std::string ids;
    for (int i = 0; i < 100; ++i) ids += "row " + id(length) + "\n";
    scan_file(scanner, ids, {}, tallies["100 ids"]);

    std::set<std::string> real;
    std::string text;
    for (int i = 0; i < 20; ++i) {
      const std::string value =
          length == 12 ? examples::aadhaar(g.seed()) : examples::virtual_id(g.seed());
      real.insert(value);
      text += "row " + value + "\n";
    }
    scan_file(scanner, text, real, tallies["20 real"]);

    real.clear();
    std::vector<std::string> lines;
    for (int i = 0; i < 70; ++i) lines.push_back(id(length));
    for (int i = 0; i < 30; ++i) {
      lines.push_back(length == 12 ? examples::aadhaar(g.seed()) : examples::virtual_id(g.seed()));
      real.insert(lines.back());
    }
    std::shuffle(lines.begin(), lines.end(), std::mt19937(file));
    text.clear();
    for (const std::string& line : lines) text += "row " + line + "\n";
    scan_file(scanner, text, real, tallies["30 real, 70 ids"]);
  }
  return tallies;
}

template <typename Work>
double best_seconds(Work work) {
  double best = 1e300;
  for (int i = 0; i < 3; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    best = std::min(
        best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

}  // namespace
}  // namespace tolmark::bench

int main(int argc, char** argv) {
  using namespace tolmark;
  using namespace tolmark::bench;
  const std::size_t records = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 60000;
  const Corpus corpus = make_corpus(records);
  std::printf("corpus: %zu records, %zu bytes; confusers:", records, corpus.text.size());
  for (const auto& [type, count] : corpus.confusers) std::printf(" %s %zu;", type.c_str(), count);
  std::printf("\n\n");

  const auto sniffer = tally(corpus, sniffer_findings(corpus.text));
  const auto catalogue = tally(corpus, catalogue_findings(corpus.text));
  std::printf("%-15s %8s | %-31s | %-31s\n", "kind", "planted", "sniffer rules: precision recall",
              "catalogue: precision recall (FP)");
  for (const char* kind : kKinds) {
    const Tally s = sniffer.count(kind) ? sniffer.at(kind) : Tally{};
    const Tally c = catalogue.count(kind) ? catalogue.at(kind) : Tally{};
    const std::size_t planted = c.planted;
    const bool sniffer_has =
        std::string_view(kind) == "AADHAAR" || std::string_view(kind) == "PAN" ||
        std::string_view(kind) == "MOBILE" || std::string_view(kind) == "EMAIL";
    std::printf("%-15s %8zu | ", kind, planted);
    if (sniffer_has) {
      std::printf("%9s %9s (FP %6zu)  | ",
                  percent(s.true_positive, s.true_positive + s.false_positive).c_str(),
                  percent(s.found_planted, planted).c_str(), s.false_positive);
    } else {
      std::printf("%-31s | ", "   (no rule)");
    }
    std::printf("%9s %9s (FP %6zu)\n",
                percent(c.true_positive, c.true_positive + c.false_positive).c_str(),
                percent(c.found_planted, planted).c_str(), c.false_positive);
  }

  std::printf("\nper-file chance rate: Aadhaar and Virtual IDs reported (true, false)\n");
  std::printf("%-16s %6s %8s | %-22s | %-22s\n", "files of", "files", "planted", "without the rule",
              "with the rule");
  for (const auto& [name, t] : file_rule_tallies()) {
    std::printf("%-16s %6zu %8zu | %8zu %12zu | %8zu %12zu\n", name.c_str(), t.files, t.planted,
                t.true_without, t.false_without, t.true_with, t.false_with);
  }

  // Redaction against the plain scan, both with the default rule sets.
  const engines::LineScanner scanner(
      {engines::identifiers_rule_set(), engines::secrets_rule_set()});
  scan::ScanOptions options;
  std::size_t scanned_findings = 0;
  const double scan_seconds = best_seconds([&] {
    scanned_findings = 0;
    scanner.scan(corpus.text, engines::TextPosition{}, [&](engines::ScanFinding&& f) {
      if (options.reports(f.confidence)) ++scanned_findings;
    });
  });
  std::size_t written = 0;
  const double redact_seconds = best_seconds([&] {
    written = 0;
    engines::StreamRedactor redactor(scan::scanner_finder(scanner, options),
                                     engines::RedactionOptions{}, [&](std::string_view bytes) {
                                       written += bytes.size();
                                       return true;
                                     });
    const std::string_view text = corpus.text;
    for (std::size_t at = 0; at < text.size(); at += 64 * 1024)
      redactor.write(text.substr(at, 64 * 1024));
    redactor.finish();
  });
  // What --redact leaves in the clear: a planted identifier whose whole value is still on its
  // record's line (redaction never changes line ends, so record i is line i of both texts).
  std::string redacted;
  {
    engines::StreamRedactor redactor(scan::scanner_finder(scanner, options),
                                     engines::RedactionOptions{}, [&](std::string_view bytes) {
                                       redacted.append(bytes);
                                       return true;
                                     });
    redactor.write(corpus.text);
    redactor.finish();
  }
  std::map<std::string, std::size_t> left_in_clear;
  std::size_t line_begin = 0;
  std::size_t record = 0;
  while (line_begin < redacted.size() && record < corpus.planted.size()) {
    const std::size_t feed = std::min(redacted.find('\n', line_begin), redacted.size());
    const Planted& p = corpus.planted[record++];
    const std::string_view line(redacted.data() + line_begin, feed - line_begin);
    if (!p.kind.empty() &&
        line.find(std::string_view(corpus.text).substr(p.begin, p.end - p.begin)) !=
            std::string_view::npos) {
      ++left_in_clear[p.kind];
    }
    line_begin = feed + 1;
  }
  std::printf("\nplanted identifiers --redact leaves in the clear:");
  if (left_in_clear.empty()) std::printf(" none");
  for (const auto& [kind, count] : left_in_clear) std::printf(" %s %zu;", kind.c_str(), count);
  std::printf("\n");

  const double mib = static_cast<double>(corpus.text.size()) / (1024.0 * 1024.0);
  std::printf(
      "\nplain scan: %.1f MiB/s (%zu findings); redaction (last4): %.1f MiB/s, %zu bytes "
      "out; redaction takes %.2fx the time of the scan\n",
      mib / scan_seconds, scanned_findings, mib / redact_seconds, written,
      redact_seconds / scan_seconds);
  return 0;
}
