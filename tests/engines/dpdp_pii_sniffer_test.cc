// The personal-data sniffer: what each rule accepts at its word boundaries, the count and
// first-match sample per category, rule order of the findings, and masking that never splits a
// multi-byte character.
#include "engines/dpdp_pii_sniffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolmark::engines {
namespace {

constexpr char kAadhaar[] = "Indian Aadhaar UIDAI Number";
constexpr char kPan[] = "Indian Income Tax PAN Card";
constexpr char kPhone[] = "Indian Phone / Mobile Number";
constexpr char kEmail[] = "Customer Personal Email";

// Nine Devanagari digits (three bytes each) after an ASCII first digit.
constexpr char kDevanagariPhone[] = "9\u096e\u096d\u096c\u096b\u096a\u0969\u0968\u0967\u0966";

TEST(DpdpPiiSnifferTest, CompilesAllFourRulesInOrder) {
  const DpdpPiiSniffer sniffer;
  std::vector<std::string> names;
  for (const PatternRule& rule : sniffer.rules()) names.push_back(rule.name);
  EXPECT_EQ(names, (std::vector<std::string>{kAadhaar, kPan, kPhone, kEmail}));
}

TEST(DpdpPiiSnifferTest, FindingsPerCategory) {
  struct Case {
    std::string name;
    std::string text;
    std::vector<PiiFinding> expected;
  };
  const Case cases[] = {
      {"empty", "", {}},
      {"demonstration sample",
       "User Aadhaar: 9876 5432 1098, PAN: ABCDE1234F",
       {{kAadhaar, "9876 5432 ****", 1}, {kPan, "ABCDE1****", 1}}},
      {"aadhaar with hyphens", "2345-6789-0123", {{kAadhaar, "2345-6789-****", 1}}},
      {"twelve digits in a row are aadhaar, not a phone",
       "234567890123",
       {{kAadhaar, "23456789****", 1}}},
      {"aadhaar never starts with 1", "1234 5678 9012", {}},
      {"thirteen digits", "9876543210123", {}},
      {"aadhaar separated by no-break spaces",
       "id 9876\u00a05432\u00a01098.",
       {{kAadhaar, "9876\u00a05432\u00a0****", 1}}},
      {"aadhaar separated by line feeds", "9876\n5432\n1098", {{kAadhaar, "9876\n5432\n****", 1}}},
      {"aadhaar separated by a line separator and a tab",
       "9876\u20285432\t1098",
       {{kAadhaar, "9876\u20285432\t****", 1}}},
      {"aadhaar with a trailing fourth group",
       "9876 5432 1098 7654",
       {{kAadhaar, "9876 5432 ****", 1}}},
      {"aadhaar with two separators in a row", "9876  5432 1098", {}},
      {"prefix not matched after a space", "+91 9876543210", {{kPhone, "987654****", 1}}},
      {"prefix matched after a letter", "x+91 9876543210", {{kPhone, "+91 987654****", 1}}},
      {"prefix with hyphen after a letter", "tel:x+91-9876543210", {{kPhone, "+91-987654****", 1}}},
      {"prefix with no-break space after a letter",
       "x+91\u00a09876543210",
       {{kPhone, "+91\u00a0987654****", 1}}},
      {"two phones, sample from the first",
       "call 9876543210 or 8765432109",
       {{kPhone, "987654****", 2}}},
      {"eleven digits", "09876543210", {}},
      {"phone starting with 5", "5876543210", {}},
      {"phone glued to a letter", "a9876543210", {}},
      {"devanagari digits, mask cut at a character start",
       std::string("mobile ") + kDevanagariPhone + ".",
       {{kPhone, "9\u096e\u096d\u096c\u096b\u096a\u0969\u0968****", 1}}},
      {"devanagari first digit is not accepted", "\u096f876543210", {}},
      {"pan is case-sensitive", "abcde1234f", {}},
      {"pan glued to a digit", "1ABCDE1234F", {}},
      {"email", "write to ravi.k@example.in today", {{kEmail, "ravi.k@exampl****", 1}}},
      {"email with one-letter top-level label", "mail a@example.c", {}},
      {"two emails counted", "a.b@corp.co, c_d+x@mail.example.org", {{kEmail, "a.b@cor****", 2}}},
      {"findings in rule order, not text order",
       "Mail ravi@example.com, call 9876543210, PAN ABCDE1234F and PQRST6789Z, UID 2345 6789 0123",
       {{kAadhaar, "2345 6789 ****", 1},
        {kPan, "ABCDE1****", 2},
        {kPhone, "987654****", 1},
        {kEmail, "ravi@example****", 1}}},
      {"prose without personal data", "The quarterly report is due on 2024-03-31.", {}},
  };
  const DpdpPiiSniffer sniffer;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sniffer.scan(c.text), c.expected);
  }
}

TEST(DpdpPiiSnifferTest, MaskSampleHidesAtLeastTheLastFourBytes) {
  struct Case {
    std::string name;
    std::string match;
    std::string sample;
  };
  const Case cases[] = {
      {"empty", "", "****"},
      {"four bytes", "abcd", "****"},
      {"five bytes", "abcde", "a****"},
      {"cut falls after a whole two-byte character", "ab\u00e9cdef", "ab\u00e9****"},
      {"cut falls inside a three-byte digit", kDevanagariPhone,
       "9\u096e\u096d\u096c\u096b\u096a\u0969\u0968****"},
      {"cut falls inside a four-byte character", "a\U0001F600b", "a****"},
      {"four-byte characters only", "\U0001F600\U0001F600", "\U0001F600****"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(mask_sample(c.match), c.sample);
  }
}

}  // namespace
}  // namespace tolmark::engines
