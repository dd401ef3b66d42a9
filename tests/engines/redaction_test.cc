// The redaction filter: each style's replacement, and over generated texts (planted identifiers,
// CRLF and LF lines, invalid UTF-8, long lines, no final line feed) that streaming through any
// window and chunk size changes exactly the bytes of the catalogue's findings, as a whole-text
// scan finds them, and that redacting the output again changes nothing.
#include "engines/redaction.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engines/identifier_catalogue.h"
#include "tests/engines/identifier_examples.h"

namespace tolmark::engines {
namespace {

constexpr std::string_view kKey = "0123456789abcdef0123456789abcdef-test-key";

const IdentifierCatalogue& catalogue() {
  static const IdentifierCatalogue instance;
  return instance;
}

bool reported(Confidence confidence) { return confidence != Confidence::kRejected; }

std::string redact_stream(std::string_view text, RedactionStyle style, std::size_t window,
                          std::size_t chunk) {
  std::string out;
  StreamRedactor redactor(identifier_finder(catalogue(), reported),
                          RedactionOptions{style, kKey, window}, [&](std::string_view bytes) {
                            out.append(bytes);
                            return true;
                          });
  for (std::size_t at = 0; at < text.size(); at += chunk) {
    EXPECT_TRUE(redactor.write(text.substr(at, chunk)));
  }
  EXPECT_TRUE(redactor.finish());
  return out;
}

// One pass of redaction over the whole text: each reported finding of a whole-text scan
// replaced, every other byte copied.
std::string splice_once(std::string_view text, RedactionStyle style) {
  std::vector<RedactionTarget> targets;
  identifier_finder(catalogue(), reported)(text, 0, targets);
  std::string out;
  std::size_t at = 0;
  for (const RedactionTarget& target : targets) {
    if (overlaps_token(text, target.begin, target.end)) continue;
    out.append(text.substr(at, target.begin - at));
    out.append(
        redacted_value(text.substr(target.begin, target.end - target.begin), target, style, kKey));
    at = target.end;
  }
  out.append(text.substr(at));
  return out;
}

// Where two long texts first differ, with a little of each around it.
std::string first_difference(std::string_view a, std::string_view b) {
  std::size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  const std::size_t from = at > 40 ? at - 40 : 0;
  return "at byte " + std::to_string(at) + ": \"" + std::string(a.substr(from, 80)) + "\" vs \"" +
         std::string(b.substr(from, 80)) + "\"";
}

// What redaction must produce: passes over the whole text until one changes nothing (a value may
// stand on its own only once its neighbour is redacted).
std::string splice(std::string_view text, RedactionStyle style) {
  std::string out = splice_once(text, style);
  for (std::string again = splice_once(out, style); again != out; again = splice_once(out, style)) {
    out = again;
  }
  return out;
}

TEST(RedactionTest, ReplacementPerStyle) {
  struct Case {
    std::string value;
    RedactionStyle style;
    std::string label;
    std::string canonical;
    std::string expected;
  };
  const Case cases[] = {
      {"2345 6789 0123", RedactionStyle::kLast4, "AADHAAR", "", "XXXX XXXX 0123"},
      {"2345-6789-0123", RedactionStyle::kLast4, "AADHAAR", "", "XXXX-XXXX-0123"},
      {"ravi.k@example.in", RedactionStyle::kLast4, "EMAIL", "", "XXXX.X@XXXXXle.in"},
      {"+91 9876543210", RedactionStyle::kLast4, "MOBILE", "", "+XX XXXXXX3210"},
      // Fewer than eight letters and digits: only the last half shown, never the whole.
      {"ab@cd", RedactionStyle::kLast4, "UPI", "", "XX@cd"},
      {"a@b.co", RedactionStyle::kLast4, "EMAIL", "", "X@X.co"},
      {"a@bc", RedactionStyle::kLast4, "UPI", "", "X@Xc"},
      // Nothing before the last "@": an address written twice, whose last half is an address,
      // shows a domain at most; a short domain hides the end of the local part too.
      {"a@b.coa@b.co", RedactionStyle::kLast4, "EMAIL", "", "X@X.XXX@b.co"},
      {"ravi@example.inravi@example.in", RedactionStyle::kLast4, "EMAIL", "",
       "XXXX@XXXXXXX.XXXXXX@XXXXXle.in"},
      {"9876543210@ybl", RedactionStyle::kLast4, "UPI", "", "XXXXXXXXXX@ybl"},
      {"abcdefgh@b.co", RedactionStyle::kLast4, "EMAIL", "", "XXXXXXXX@b.co"},
      {"9\u096e\u096d\u096c\u096b\u096a\u0969\u0968\u0967\u0966", RedactionStyle::kLast4, "MOBILE",
       "", "XXXXXX\u0969\u0968\u0967\u0966"},
      {"9876\u00a05432\u00a01098", RedactionStyle::kLast4, "AADHAAR", "",
       "XXXX\u00a0XXXX\u00a01098"},
      {"r\xe9sum\xe9@ex.in", RedactionStyle::kLast4, "EMAIL", "", "X\xe9XXX\xe9@ex.in"},
      {"2345 6789 0123", RedactionStyle::kLabel, "AADHAAR", "", "[AADHAAR]"},
      // RFC 4231 test case 2: HMAC-SHA256("Jefe", "what do ya want for nothing?") = 5bdcc146...
      {"anything", RedactionStyle::kToken, "AADHAAR", "what do ya want for nothing?",
       "[AADHAAR:5bdcc146bf60754e]"},
  };
  for (const Case& c : cases) {
    const RedactionTarget target{0, c.value.size(), c.label, c.canonical};
    const std::string_view key = c.style == RedactionStyle::kToken ? "Jefe" : "";
    EXPECT_EQ(redacted_value(c.value, target, c.style, key), c.expected) << c.value;
  }
}

TEST(RedactionTest, TokensFollowTheValueNotItsSpellingAndDependOnTheKey) {
  const std::string uid = examples::aadhaar(7);
  const std::string text = examples::grouped(uid, ' ') + " / " + examples::grouped(uid, '-') +
                           " / " + uid + " / Ravi@Example.com / ravi@example.COM";
  std::vector<RedactionTarget> targets;
  identifier_finder(catalogue(), reported)(text, 0, targets);
  ASSERT_EQ(targets.size(), 5u);
  auto token = [&](std::size_t i, std::string_view key) {
    const RedactionTarget& t = targets[i];
    return redacted_value(std::string_view(text).substr(t.begin, t.end - t.begin), t,
                          RedactionStyle::kToken, key);
  };
  EXPECT_EQ(token(0, kKey), token(1, kKey));
  EXPECT_EQ(token(0, kKey), token(2, kKey));
  EXPECT_EQ(token(3, kKey), token(4, kKey));
  EXPECT_NE(token(0, kKey), token(3, kKey));
  EXPECT_NE(token(0, kKey), token(0, "another key of enough length, 32+ bytes"));
  EXPECT_EQ(token(0, kKey).substr(0, 9), "[AADHAAR:");
}

TEST(RedactionTest, LabelsFromRuleNames) {
  EXPECT_EQ(label_from_name("AWS Access Key ID"), "AWS_ACCESS_KEY_ID");
  EXPECT_EQ(label_from_name("RSA / OpenSSH Private Key Header"), "RSA_OPENSSH_PRIVATE_KEY_HEADER");
  EXPECT_EQ(label_from_name("  Indian Phone / Mobile Number "), "INDIAN_PHONE_MOBILE_NUMBER");
  // Cut to 48 bytes, so that a token of any rule is recognised as one when redacted again.
  EXPECT_EQ(label_from_name("Internal Customer Relationship Management System Export Key"),
            "INTERNAL_CUSTOMER_RELATIONSHIP_MANAGEMENT_SYSTEM");
}

TEST(RedactionTest, NoValueOverlappingATokenIsReplaced) {
  const std::string text = "x [AADHAAR:0123456789abcdef] y";  // the token is bytes [2, 28)
  struct Case {
    std::size_t begin, end;
    bool overlaps;
  };
  const Case cases[] = {{0, 2, false},  {0, 3, true},   {3, 10, true},   {11, 27, true},
                        {11, 30, true}, {27, 28, true}, {28, 30, false}, {29, 30, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(overlaps_token(text, c.begin, c.end), c.overlaps) << c.begin << ".." << c.end;
  }
  const std::string not_tokens[] = {
      "[AADHAAR:0123456789abcdeF]", "[aadhaar:0123456789abcdef]",
      "AADHAAR:0123456789abcdef]",  "[:0123456789abcdef]",
      "[AADHAAR:0123456789abcde]",  "[" + std::string(49, 'A') + ":0123456789abcdef]"};
  for (const std::string& shape : not_tokens) {
    EXPECT_FALSE(overlaps_token(shape, 0, shape.size())) << shape;
  }
  const std::string longest = "[" + std::string(48, 'A') + ":0123456789abcdef]";
  EXPECT_TRUE(overlaps_token(longest, 0, 1));
}

// A text of planted identifiers among words, punctuation, CRLF and LF line ends, invalid UTF-8,
// multi-byte characters and, now and then, a line far longer than the smallest window.
std::string generated_text(unsigned seed) {
  std::mt19937 random(seed);
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  std::string text;
  const std::size_t pieces = 200 + pick(400);
  for (std::size_t i = 0; i < pieces; ++i) {
    const unsigned s = static_cast<unsigned>(random());
    switch (pick(17)) {
      case 0:
        text += examples::grouped(examples::aadhaar(s), " -"[pick(2)]);
        break;
      case 1:
        text += examples::aadhaar(s);
        break;
      case 2:
        text += examples::grouped(examples::card("4", 16, s), ' ');
        break;
      case 3:
        text += "VID " + examples::grouped(examples::virtual_id(s), '-');
        break;
      case 4:
        text += "ABCPK" + examples::digits(4, s) + "Q";
        break;
      case 5:
        text += examples::with_gstin_check("27ABCFK" + examples::digits(4, s) + "Q1Z");
        break;
      case 6:
        text += "user" + examples::digits(3, s) + "@example.co.in";
        break;
      case 7:
        text += "9" + examples::digits(9, s) + "@ybl";
        break;
      case 8:
        text += "+91 9" + examples::digits(9, s);
        break;
      case 9:
        text += pick(2) ? "\r\n" : "\n";
        break;
      case 10:
        text += "\xff\xc3(";
        break;
      case 11:
        text += "r\xc3\xa9sum\xc3\xa9 \xe0\xa5\xa6";
        break;
      case 12:
        text += std::string(pick(8) == 0 ? 3000 : 3, "ab ,"[pick(4)]);
        break;
      case 13:
        text += examples::digits(1 + pick(20), s);
        break;
      case 14:
        // A reference word names the next contiguous 12-digit number a transaction reference.
        text += pick(2) ? " UTR: " : " txn ref ";
        break;
      default:
        text += " lorem ipsum, ";
        break;
    }
    text += " ";
  }
  if (pick(2)) text += "\n";
  return text;
}

TEST(RedactionTest, StreamingChangesOnlyFindingsAndIsIdempotent) {
  const RedactionStyle styles[] = {RedactionStyle::kLast4, RedactionStyle::kLabel,
                                   RedactionStyle::kToken};
  for (unsigned seed = 1; seed <= 12; ++seed) {
    const std::string text = generated_text(seed);
    for (RedactionStyle style : styles) {
      const std::string expected = splice(text, style);
      ASSERT_NE(expected, text);
      for (std::size_t window : {std::size_t{1024}, std::size_t{4096}, std::size_t{1} << 20}) {
        for (std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{4093}}) {
          if (chunk == 1 && window > 4096) continue;
          const std::string out = redact_stream(text, style, window, chunk);
          ASSERT_TRUE(out == expected) << "seed " << seed << " window " << window << " chunk "
                                       << chunk << " " << first_difference(out, expected);
        }
      }
      const std::string again = redact_stream(expected, style, 1024, 509);
      EXPECT_TRUE(again == expected) << "seed " << seed << " " << first_difference(again, expected);
    }
  }
}

TEST(RedactionTest, ATokenAlreadyInPlaceIsNotRedactedAgain) {
  // The hex part of a token can be all decimal digits; then it has the shape of a number.
  const std::string card = examples::card("4", 16, 9);
  const std::string text = "[CARD:" + card + "] and " + card + "\n";
  const std::string out = redact_stream(text, RedactionStyle::kLast4, 1024, 100);
  EXPECT_EQ(out, "[CARD:" + card + "] and XXXXXXXXXXXX" + card.substr(12) + "\n");
}

TEST(RedactionTest, StopsWhenTheSinkRefuses) {
  int calls = 0;
  StreamRedactor redactor(identifier_finder(catalogue(), reported),
                          RedactionOptions{RedactionStyle::kLabel, {}, 1024},
                          [&](std::string_view) {
                            ++calls;
                            return false;
                          });
  const std::string line = "mail a@b.co\n";
  std::string text;
  while (text.size() < 8000) text += line;
  EXPECT_FALSE(redactor.write(text));
  EXPECT_FALSE(redactor.write(text));
  EXPECT_FALSE(redactor.finish());
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace tolmark::engines
