// The identifier catalogue over text: what each kind reports and with which confidence, what
// a number may not be glued to, how overlapping kinds are settled, and scanning from an offset.
#include "engines/identifier_catalogue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engines/identifier_examples.h"

namespace tolmark::engines {
namespace {

using examples::grouped;

struct Found {
  std::string label;
  std::string value;
  Confidence confidence;
  bool operator==(const Found&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Found& found) {
  return out << found.label << " \"" << found.value << "\" " << confidence_name(found.confidence);
}

std::vector<Found> scan(const std::string& text, std::size_t start = 0) {
  static const IdentifierCatalogue catalogue;
  std::vector<Found> found;
  for (const IdentifierFinding& f : catalogue.scan(text, start)) {
    found.push_back(
        {catalogue.entry(f).label, text.substr(f.begin, f.end - f.begin), f.confidence});
  }
  return found;
}

std::string broken_check(std::string value) {
  char& last = value.back();
  last = last == '9' ? '0' : static_cast<char>(last + 1);
  return value;
}

constexpr Confidence kValidated = Confidence::kValidated;
constexpr Confidence kPattern = Confidence::kPattern;
constexpr Confidence kRejected = Confidence::kRejected;

TEST(IdentifierCatalogueTest, EveryRowCompilesInKindOrder) {
  const IdentifierCatalogue catalogue;
  std::vector<std::string> labels;
  for (std::size_t i = 0; i < catalogue.entries().size(); ++i) {
    EXPECT_EQ(static_cast<std::size_t>(catalogue.entries()[i].kind), i);
    labels.push_back(catalogue.entries()[i].label);
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"AADHAAR", "CARD", "AADHAAR_VID", "PAN", "GSTIN",
                                              "IFSC", "PASSPORT", "EPIC", "UPI", "MOBILE", "EMAIL",
                                              "VEHICLE", "DRIVING_LICENCE"}));
}

TEST(IdentifierCatalogueTest, FindingsInText) {
  const std::string uid = examples::aadhaar(1);
  const std::string uid_spaced = grouped(uid, ' ');
  const std::string visa = grouped(examples::card("4", 16, 2), ' ');
  const std::string amex = examples::card("37", 15, 3);
  const std::string amex_grouped =
      amex.substr(0, 4) + " " + amex.substr(4, 6) + " " + amex.substr(10);
  const std::string vid = grouped(examples::virtual_id(4), '-');
  const std::string both = examples::card_and_virtual_id(5);
  const std::string gstin = examples::with_gstin_check("29ABCFK4821Q1Z");
  struct Case {
    std::string name;
    std::string text;
    std::vector<Found> expected;
  };
  const std::vector<Case> cases = {
      {"aadhaar contiguous", "UID " + uid + ".", {{"AADHAAR", uid, kValidated}}},
      {"aadhaar with spaces", "UID " + uid_spaced, {{"AADHAAR", uid_spaced, kValidated}}},
      {"aadhaar with hyphens", grouped(uid, '-'), {{"AADHAAR", grouped(uid, '-'), kValidated}}},
      {"aadhaar check digit wrong", broken_check(uid), {{"AADHAAR", broken_check(uid), kRejected}}},
      {"aadhaar with mixed separators",
       uid.substr(0, 4) + " " + uid.substr(4, 4) + "-" + uid.substr(8),
       {}},
      {"aadhaar separated by a tab", grouped(uid, '\t'), {}},
      {"aadhaar continued by a digit group", uid_spaced + " 42", {}},
      {"aadhaar after a lone short group",
       "b=2 " + uid_spaced,
       {{"AADHAAR", uid_spaced, kValidated}}},
      {"aadhaar after a four-digit group",
       "1234 " + uid_spaced,
       {{"CARD", "1234 " + uid_spaced, kRejected}}},
      {"aadhaar after a six-digit group", "123456 " + uid_spaced, {}},
      {"aadhaar before a longer number",
       uid_spaced + " 9876543210",
       {{"AADHAAR", uid_spaced, kValidated}, {"MOBILE", "9876543210", kPattern}}},
      {"aadhaar after a seven-digit number",
       "1234567 " + uid_spaced,
       {{"AADHAAR", uid_spaced, kValidated}}},
      {"aadhaar next to tokens that start or end in digits",
       "ab12 " + uid_spaced + " 12ab",
       {{"AADHAAR", uid_spaced, kValidated}}},
      {"aadhaar joined to a redaction label", "[PAN]-" + uid + " " + uid + "-[PAN]", {}},
      {"aadhaar after a plus sign", "+" + uid, {}},
      {"aadhaar after a hash", "order #" + uid, {}},
      {"aadhaar joined to a token", "ORD-" + uid + " INV/" + uid + " " + uid + ".pdf", {}},
      {"first twelve digits of a card", visa, {{"CARD", visa, kValidated}}},
      {"card, then an aadhaar number",
       visa + " " + uid_spaced,
       {{"CARD", visa, kValidated}, {"AADHAAR", uid_spaced, kValidated}}},
      {"aadhaar number, then a card",
       uid_spaced + " " + visa,
       {{"AADHAAR", uid_spaced, kValidated}, {"CARD", visa, kValidated}}},
      {"aadhaar number after a card that fails its check",
       broken_check(visa) + " " + uid_spaced,
       {{"CARD", broken_check(visa), kRejected}}},
      {"card check digit wrong", broken_check(visa), {{"CARD", broken_check(visa), kRejected}}},
      {"card grouped 4-6-5", "amex " + amex_grouped, {{"CARD", amex_grouped, kValidated}}},
      {"virtual id", "VID " + vid, {{"AADHAAR_VID", vid, kValidated}}},
      {"card and virtual id at once, no context",
       "pay " + both,
       {{"CARD", both, kValidated}, {"AADHAAR_VID", both, kValidated}}},
      {"card and virtual id at once, named a card",
       "debit card " + both,
       {{"CARD", both, kValidated}}},
      {"card and virtual id at once, named",
       "your VID: " + both,
       {{"AADHAAR_VID", both, kValidated}}},
      {"context word inside a longer word",
       "avid " + both,
       {{"CARD", both, kValidated}, {"AADHAAR_VID", both, kValidated}}},
      {"pan", "PAN ABCPK4821Q", {{"PAN", "ABCPK4821Q", kValidated}}},
      {"pan holder type unknown", "ABCXK4821Q", {{"PAN", "ABCXK4821Q", kRejected}}},
      {"gstin, embedded pan not reported", "GSTIN " + gstin, {{"GSTIN", gstin, kValidated}}},
      {"gstin check wrong", broken_check(gstin), {{"GSTIN", broken_check(gstin), kRejected}}},
      {"ifsc", "IFSC SBIN0004821", {{"IFSC", "SBIN0004821", kPattern}}},
      {"passport", "passport K4821937", {{"PASSPORT", "K4821937", kPattern}}},
      {"epic", "voter id XKR4821937", {{"EPIC", "XKR4821937", kPattern}}},
      {"upi address", "pay ravi.k@okaxis now", {{"UPI", "ravi.k@okaxis", kValidated}}},
      {"upi address of a mobile number", "9876543210@ybl", {{"UPI", "9876543210@ybl", kValidated}}},
      {"email, not a upi address", "ravi@example.com", {{"EMAIL", "ravi@example.com", kPattern}}},
      {"pan inside an email",
       "ABCPK4821Q@example.com",
       {{"EMAIL", "ABCPK4821Q@example.com", kPattern}}},
      {"mobile with its country code after a space",
       "call +91 9876543210",
       {{"MOBILE", "+91 9876543210", kValidated}}},
      {"several kinds in text order",
       "PAN ABCPK4821Q, UID " + uid + ", mail a.b@corp.co",
       {{"PAN", "ABCPK4821Q", kValidated},
        {"AADHAAR", uid, kValidated},
        {"EMAIL", "a.b@corp.co", kPattern}}},
  };
  for (const Case& c : cases) EXPECT_EQ(scan(c.text), c.expected) << c.name << ": " << c.text;
}

// A contiguous 12-digit number that passes the Aadhaar check is a transaction reference when
// the nearest naming word before it, close by on its line, is a reference word.
TEST(IdentifierCatalogueTest, TransactionReferencesAreRejected) {
  static const IdentifierCatalogue catalogue;
  const std::string uid = examples::aadhaar(11);
  constexpr Rejection kReference = Rejection::kTransactionReference;
  constexpr Rejection kNone = Rejection::kNone;
  struct Case {
    std::string name;
    std::string text;
    Confidence confidence;  // of the one Aadhaar finding in `text`
    Rejection rejection;
  };
  const std::vector<Case> cases = {
      {"utr", "UTR " + uid + " credited", kRejected, kReference},
      {"upi reference number", "UPI Ref No: " + uid, kRejected, kReference},
      {"abbreviated, dotted", "Ref.No.: " + uid, kRejected, kReference},
      {"txn id", "txn id " + uid, kRejected, kReference},
      {"transaction id, upper case", "TRANSACTION ID - " + uid, kRejected, kReference},
      {"rrn after an equals sign", "rrn=" + uid, kRejected, kReference},
      {"order number", "Order no. " + uid, kRejected, kReference},
      {"invoice, mixed case", "InVoIcE (" + uid + ")", kRejected, kReference},
      {"word at 16 bytes", "UTR" + std::string(16, ' ') + uid, kRejected, kReference},
      {"word at 17 bytes", "UTR" + std::string(17, ' ') + uid, kValidated, kNone},
      {"grouped with spaces", "UTR " + grouped(uid, ' '), kValidated, kNone},
      {"grouped with hyphens", "txn id " + grouped(uid, '-'), kValidated, kNone},
      {"no context", "Aadhaar " + uid, kValidated, kNone},
      {"reference word after the value", uid + " is your UTR", kValidated, kNone},
      {"aadhaar word nearer than the reference word", "order KYC aadhaar: " + uid, kValidated,
       kNone},
      {"reference word nearer than the aadhaar word", "Aadhaar txn " + uid, kRejected, kReference},
      {"prefix of a longer word", "refund " + uid, kValidated, kNone},
      {"suffix of a longer word", "preorder " + uid, kValidated, kNone},
      {"glued to a digit", "2utr " + uid, kValidated, kNone},
      {"previous line", "UTR\n" + uid, kValidated, kNone},
      {"previous line, CRLF", "UTR\r\n" + uid, kValidated, kNone},
      {"an address in between", "ref ravi@okaxis " + uid, kValidated, kNone},
      {"a redacted value in between", "ref [UPI] " + uid, kValidated, kNone},
      {"the last word of an address", "mail a@b.ref " + uid, kValidated, kNone},
      {"a non-ASCII byte in between", "UTR \xe0\xa5\xa6 " + uid, kValidated, kNone},
      {"check fails anyway", "UTR " + broken_check(uid), kRejected, Rejection::kCheckFailed},
  };
  for (const Case& c : cases) {
    std::size_t seen = 0;
    for (const IdentifierFinding& f : catalogue.scan(c.text)) {
      if (catalogue.entry(f).kind != IdentifierKind::kAadhaar) continue;
      ++seen;
      EXPECT_EQ(f.confidence, c.confidence) << c.name << ": " << c.text;
      EXPECT_EQ(f.rejection, c.rejection) << c.name << ": " << c.text;
    }
    EXPECT_EQ(seen, 1u) << c.name << ": " << c.text;
  }
}

// The same holds for 16-digit Virtual IDs and card numbers; a word that names the identifier,
// nearer to the value, wins over a reference word.
TEST(IdentifierCatalogueTest, TransactionIdsOfSixteenDigitsAreRejected) {
  const std::string card = examples::card("4", 16, 9);
  const std::string vid = examples::virtual_id(4);
  const std::string both = examples::card_and_virtual_id(5);
  struct Case {
    std::string name;
    std::string text;
    std::string reported;  // label of the one reported finding, "" when none is
  };
  const std::vector<Case> cases = {
      {"card number as a transaction id", "Transaction ID: " + card, ""},
      {"card number as an order number", "order no. " + card + " confirmed", ""},
      {"card number named as a card", "card " + card, "CARD"},
      {"card word nearer than the reference word", "Txn on Visa " + card, "CARD"},
      {"card number grouped", "order no. " + grouped(card, ' '), "CARD"},
      {"virtual id as a reference", "Txn Ref " + vid + " (NEFT)", ""},
      {"virtual id named", "VID " + vid, "AADHAAR_VID"},
      {"virtual id word nearer than the reference word", "txn Virtual ID " + vid, "AADHAAR_VID"},
      {"virtual id grouped", "Txn Ref " + grouped(vid, '-'), "AADHAAR_VID"},
      {"card and virtual id at once", "invoice " + both, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> reported;
    for (const Found& f : scan(c.text)) {
      if (f.confidence != kRejected) reported.push_back(f.label);
    }
    EXPECT_EQ(reported, c.reported.empty() ? std::vector<std::string>{}
                                           : std::vector<std::string>{c.reported})
        << c.name << ": " << c.text;
  }
}

// Forms people type and shapes that real text holds by the thousand, each with its verdict and,
// when rejected, the reason.
TEST(IdentifierCatalogueTest, WrittenFormsAndLookAlikes) {
  static const IdentifierCatalogue catalogue;
  const std::string uid = examples::aadhaar(21);
  const std::string vid = examples::virtual_id(22);
  const std::string visa = examples::card("4", 16, 23);
  constexpr Rejection kNone = Rejection::kNone;
  struct Case {
    std::string name;
    std::string text;
    std::string label;  // of the one finding expected, "" for none
    std::string value;
    Confidence confidence;
    Rejection rejection;
  };
  const std::vector<Case> cases = {
      {"pan in lower case", "pan acupa7085r", "PAN", "acupa7085r", kValidated, kNone},
      {"pan serial 0000", "ACUPA0000R", "PAN", "ACUPA0000R", kRejected, Rejection::kCheckFailed},
      {"gstin in lower case", "gstin 27aapfu0939f1zv", "GSTIN", "27aapfu0939f1zv", kValidated,
       kNone},
      {"epic in lower case", "wkh1186253", "EPIC", "wkh1186253", kPattern, kNone},
      {"passport in lower case", "k4821937", "PASSPORT", "k4821937", kPattern, kNone},
      {"passport with 0 in second place", "A0006000", "", "", kPattern, kNone},
      {"passport ending in 0", "K4821930", "", "", kPattern, kNone},
      {"spreadsheet range, not an epic", "=SUM(A1-XFD1048576)", "", "", kPattern, kNone},
      {"epic after a label", "EPIC-XKR4821937", "EPIC", "XKR4821937", kPattern, kNone},
      {"aadhaar grouped by colons", "uid " + grouped(uid, ':'), "AADHAAR", grouped(uid, ':'),
       kValidated, kNone},
      {"aadhaar grouped by dots", "uid " + grouped(uid, '.'), "AADHAAR", grouped(uid, '.'),
       kValidated, kNone},
      {"colon groups that go on", grouped(uid, ':') + "::1", "", "", kPattern, kNone},
      {"virtual id grouped by colons", "VID " + grouped(vid, ':'), "AADHAAR_VID", grouped(vid, ':'),
       kValidated, kNone},
      {"aadhaar in devanagari digits", "आधार " + examples::in_script(grouped(uid, ' ')), "AADHAAR",
       examples::in_script(grouped(uid, ' ')), kValidated, kNone},
      {"aadhaar in devanagari digits, check wrong", examples::in_script(broken_check(uid)),
       "AADHAAR", examples::in_script(broken_check(uid)), kRejected, Rejection::kCheckFailed},
      {"card in devanagari digits", "card " + examples::in_script(visa, examples::kDevanagariZero),
       "CARD", examples::in_script(visa, examples::kDevanagariZero), kValidated, kNone},
      {"card in bengali digits, grouped",
       "debit " + examples::in_script(grouped(visa, ' '), examples::kBengaliZero), "CARD",
       examples::in_script(grouped(visa, ' '), examples::kBengaliZero), kValidated, kNone},
      {"card in devanagari digits, check wrong",
       "card " + examples::in_script(broken_check(visa), examples::kDevanagariZero), "CARD",
       examples::in_script(broken_check(visa), examples::kDevanagariZero), kRejected,
       Rejection::kCheckFailed},
      {"timestamp that passes the aadhaar check", "201710290245", "AADHAAR", "201710290245",
       kRejected, Rejection::kDateTime},
      {"the same named an aadhaar number", "Aadhaar: 201710290245", "AADHAAR", "201710290245",
       kValidated, kNone},
      {"upi address of a known handle", "Ravi@OKAXIS", "UPI", "Ravi@OKAXIS", kValidated, kNone},
      {"user at host", "root@localhost", "UPI", "root@localhost", kRejected,
       Rejection::kUnknownHandle},
      {"git remote", "git@main", "UPI", "git@main", kRejected, Rejection::kUnknownHandle},
      {"mobile, bare", "call 9876543210 today", "MOBILE", "9876543210", kPattern, kNone},
      {"mobile with a trunk zero", "09876543210", "MOBILE", "09876543210", kValidated, kNone},
      {"mobile named", "Mobile: 9876543210", "MOBILE", "9876543210", kValidated, kNone},
      {"mobile named in hindi", "मोबाइल नंबर 9876543210", "MOBILE", "9876543210", kValidated, kNone},
      {"mobile named on whatsapp", "WhatsApp 9876543210", "MOBILE", "9876543210", kValidated,
       kNone},
      {"commit in a url path", "see commit/7655253251 for", "MOBILE", "7655253251", kRejected,
       Rejection::kInsideToken},
      {"short hash as link text",
       "[`7455597815`](https://github.com/o/r/commit/7455597815ab1c2d3e)", "MOBILE", "7455597815",
       kRejected, Rejection::kInsideToken},
      {"short hash whose full form is on the line", "7455597815 (7455597815fe0a1b)", "MOBILE",
       "7455597815", kRejected, Rejection::kInsideToken},
      {"inside a url's query", "https://x.example/?p=9876543210&q=1", "MOBILE", "9876543210",
       kRejected, Rejection::kInsideToken},
      {"in a version", "release 1.9876543210", "MOBILE", "9876543210", kRejected,
       Rejection::kInsideToken},
      {"a trunk zero inside a decimal fraction", "slope=3.09078914170", "MOBILE", "09078914170",
       kRejected, Rejection::kInsideToken},
      {"mobile named, no space", "Mobile:9876543210", "MOBILE", "9876543210", kValidated, kNone},
      {"tel uri", "tel:09876543210", "MOBILE", "09876543210", kValidated, kNone},
      {"key and value", "id:9876543210", "MOBILE", "9876543210", kRejected,
       Rejection::kInsideToken},
      {"short commit hash named as merged", "(merge 7328482253 ew/repack later to maint)", "MOBILE",
       "7328482253", kRejected, Rejection::kCommitHash},
      {"aadhaar-shaped commit", "V8: cherry-pick 813066946968", "AADHAAR", "813066946968",
       kRejected, Rejection::kCommitHash},
      {"short commit hash shaped as a pan", "* [`aceac0581c`] - **deps**: patch", "PAN",
       "aceac0581c", kRejected, Rejection::kInsideToken},
      {"the same in capitals is a pan", "ACEAC0581C", "PAN", "ACEAC0581C", kValidated, kNone},
      {"named a pan, in lower case", "pan no aceac0581c", "PAN", "aceac0581c", kValidated, kNone},
      {"named a passport, in lower case", "passport r1842928", "PASSPORT", "r1842928", kPattern,
       kNone},
      {"short commit hash shaped as an epic", "merge baf8495078 later", "EPIC", "baf8495078",
       kRejected, Rejection::kInsideToken},
      {"subversion revision", "svn, version 1.10.3 (r1842928)", "PASSPORT", "r1842928", kRejected,
       Rejection::kInsideToken},
      {"epic in a file name", "Units/tex.r/bug2886870.tex.t/", "", "", kPattern, kNone},
      {"bug id as a key's value", "keywords=bug8237352 othervm", "EPIC", "bug8237352", kRejected,
       Rejection::kNotInCapitals},
      {"bug id as a table cell", "<td style=\"text-align:left;\">bug0000000</td>", "EPIC",
       "bug0000000", kRejected, Rejection::kNotInCapitals},
      {"bug ids in a list", "bug4011163 bug43587", "EPIC", "bug4011163", kRejected,
       Rejection::kNotInCapitals},
      {"epic-shaped word in mixed case", "see Bug6543842 too", "EPIC", "Bug6543842", kRejected,
       Rejection::kNotInCapitals},
      {"command-line option", "od -c -w9999999 no longer fails", "PASSPORT", "w9999999", kRejected,
       Rejection::kNotInCapitals},
      {"named an epic, as a key's value", "epic=wkh1186253", "EPIC", "wkh1186253", kPattern, kNone},
      {"epic in capitals as a key's value", "id=WKH1186253", "EPIC", "WKH1186253", kPattern, kNone},
      {"test named after its bug", "http/B6641309.java: bad separator B6641309", "PASSPORT",
       "B6641309", kRejected, Rejection::kInsideToken},
      {"named a passport beside its scan", "passport K4821937 in K4821937.pdf", "PASSPORT",
       "K4821937", kPattern, kNone},
      {"pan-shaped library name", "PASS: Build libpr2404a.so", "", "", kPattern, kNone},
      {"pan-shaped git version", "rtmpdump (2.4+20151223.gitfa8646d.1-2)", "", "", kPattern, kNone},
      {"vehicle registration", "vehicle KA53ME3456 parked", "VEHICLE", "KA53ME3456", kValidated,
       kNone},
      {"delhi registration", "DL3CJI0001", "VEHICLE", "DL3CJI0001", kValidated, kNone},
      {"registration with separators", "MH-12 AB 1234", "VEHICLE", "MH-12 AB 1234", kValidated,
       kNone},
      {"bharat series", "22 BH 1234 AA", "VEHICLE", "22 BH 1234 AA", kValidated, kNone},
      {"bharat series letters never I or O", "22 BH 1234 IO", "", "", kPattern, kNone},
      {"registration of no state", "XY12AB1234", "VEHICLE", "XY12AB1234", kRejected,
       Rejection::kUnknownStateCode},
      {"old three-letter series", "car DLA 1234 sold", "VEHICLE", "DLA 1234", kValidated, kNone},
      {"old series of maharashtra", "MHX 4321", "VEHICLE", "MHX 4321", kValidated, kNone},
      {"old series of no state code", "BMC 8259", "VEHICLE", "BMC 8259", kRejected,
       Rejection::kUnknownStateCode},
      {"old series shape, figures a year", "AND 2003", "VEHICLE", "AND 2003", kRejected,
       Rejection::kDateTime},
      {"three letters and a short number", "ARM 64 build", "", "", kPattern, kNone},
      {"three letters and a padded number", "Custom APU 0405", "", "", kPattern, kNone},
      {"issue key, not an old mark", "fixed MNG-6181", "", "", kPattern, kNone},
      {"letters glued to digits", "ASN1 DDR4", "", "", kPattern, kNone},
      {"driving licence", "DL no MH14 20110062821", "DRIVING_LICENCE", "MH14 20110062821",
       kValidated, kNone},
      {"driving licence with hyphen", "HR-0619850034761", "DRIVING_LICENCE", "HR-0619850034761",
       kValidated, kNone},
      {"driving licence of no state", "XY14 20110062821", "DRIVING_LICENCE", "XY14 20110062821",
       kRejected, Rejection::kUnknownStateCode},
  };
  for (const Case& c : cases) {
    std::vector<IdentifierFinding> found = catalogue.scan(c.text);
    if (c.label.empty()) {
      EXPECT_TRUE(found.empty()) << c.name << ": " << c.text << " gave "
                                 << catalogue.entry(found.front()).label;
      continue;
    }
    ASSERT_EQ(found.size(), 1u) << c.name << ": " << c.text;
    const IdentifierFinding& f = found.front();
    EXPECT_EQ(catalogue.entry(f).label, c.label) << c.name;
    EXPECT_EQ(c.text.substr(f.begin, f.end - f.begin), c.value) << c.name;
    EXPECT_EQ(f.confidence, c.confidence) << c.name;
    EXPECT_EQ(f.rejection, c.rejection) << c.name;
  }
}

// A table of four-digit numbers offers many ways to pick three groups, and one in ten passes
// Verhoeff; none is an Aadhaar number, since the rest of the row splits into no values.
TEST(IdentifierCatalogueTest, RowOfDigitGroupsIsNoAadhaarNumber) {
  static const IdentifierCatalogue catalogue;
  const std::string rows =
      "  2079 2098 2118 2138 2158 2178 2198 2218 2238 2258 \n"
      "  5917 5953 5989 6025 6062 6098 6135 6171 6208 6245 \n";
  const std::vector<IdentifierFinding> found = catalogue.scan(rows);
  ASSERT_FALSE(found.empty());
  bool longer_number = false;
  for (const IdentifierFinding& f : found) {
    EXPECT_EQ(f.confidence, kRejected) << rows.substr(f.begin, f.end - f.begin);
    longer_number = longer_number || f.rejection == Rejection::kInsideLongerNumber;
  }
  EXPECT_TRUE(longer_number);
  // The same Aadhaar numbers, each followed by a card, split the row and are reported.
  const std::string uid = grouped(examples::aadhaar(31), ' ');
  const std::string visa = grouped(examples::card("4", 16, 32), ' ');
  EXPECT_EQ(scan(uid + " " + visa + " " + uid), (std::vector<Found>{{"AADHAAR", uid, kValidated},
                                                                    {"CARD", visa, kValidated},
                                                                    {"AADHAAR", uid, kValidated}}));
}

// Redaction replaces every value whose own check passes, whatever its context says.
TEST(IdentifierCatalogueTest, RedactionMasksAllButFailedChecks) {
  EXPECT_TRUE(masked_by_redaction(kValidated, Rejection::kNone));
  EXPECT_TRUE(masked_by_redaction(kPattern, Rejection::kNone));
  for (Rejection rejection : kRejections) {
    const bool failed = rejection == Rejection::kCheckFailed ||
                        rejection == Rejection::kUnknownHandle ||
                        rejection == Rejection::kUnknownStateCode;
    EXPECT_EQ(masked_by_redaction(kRejected, rejection), !failed) << rejection_name(rejection);
    EXPECT_FALSE(rejection_name(rejection).empty());
  }
}

TEST(IdentifierCatalogueTest, ScanFromAnOffsetSeesTheBytesBefore) {
  const std::string uid = grouped(examples::aadhaar(6), ' ');
  const std::string text = "1234 " + uid + " and " + uid;
  EXPECT_EQ(scan(text, 5), (std::vector<Found>{{"AADHAAR", uid, kValidated}}));
  EXPECT_EQ(scan(text, text.size() - uid.size()),
            (std::vector<Found>{{"AADHAAR", uid, kValidated}}));
  EXPECT_EQ(scan(text, text.size()), std::vector<Found>{});
}

TEST(IdentifierCatalogueTest, CanonicalForms) {
  EXPECT_EQ(canonical_value("2345 6789-0123", CanonicalForm::kWithoutSeparators), "234567890123");
  EXPECT_EQ(canonical_value("+91 9876543210", CanonicalForm::kNationalNumber), "9876543210");
  EXPECT_EQ(canonical_value("+91-9876543210", CanonicalForm::kNationalNumber), "9876543210");
  EXPECT_EQ(canonical_value("+91\u00a09876543210", CanonicalForm::kNationalNumber), "9876543210");
  EXPECT_EQ(canonical_value("9876543210", CanonicalForm::kNationalNumber), "9876543210");
  EXPECT_EQ(canonical_value("Ravi.K@Example.IN", CanonicalForm::kLowerCase), "ravi.k@example.in");
  EXPECT_EQ(canonical_value("ABCPK4821Q", CanonicalForm::kAsWritten), "ABCPK4821Q");
  EXPECT_EQ(canonical_value("abcpk4821q", CanonicalForm::kUpperCase), "ABCPK4821Q");
  EXPECT_EQ(canonical_value("09876543210", CanonicalForm::kNationalNumber), "9876543210");
  EXPECT_EQ(canonical_value("2345:6789.0123", CanonicalForm::kWithoutSeparators), "234567890123");
  EXPECT_EQ(canonical_value(examples::in_script("2345 6789"), CanonicalForm::kWithoutSeparators),
            "23456789");
}

}  // namespace
}  // namespace tolmark::engines
