/*
 * Checks how update records are read from JSON, either as an object with named members or as a
 * positional array, and how the notice text is built from a record. Accepted rows compare the
 * whole parsed record with an expected one, rejected rows require the invalid-record code, and a
 * separate test covers the reader for which a bare null means no update. The notice tests show
 * that the version is printed as received, while control characters in it are escaped.
 */
#include "updater/update_metadata.h"

#include <gtest/gtest.h>

namespace tolmark::updater {
namespace {

// Builds the expected record for the values most rows share, letting only the signature and the
// mandatory flag vary.
UpdateMetadata make_record(std::optional<std::string> signature, bool mandatory) {
  // The fields are version, address, digest, signature and mandatory in that order; the later
  // optional fields, release signature and expiry, keep their defaults.
  return UpdateMetadata{"0.2.0", "https://u.example/app", "ab12", std::move(signature), mandatory};
}

TEST(ReadUpdateMetadataTest, AcceptedRecords) {
  struct Row {
    const char* name;
    const char* json;
    UpdateMetadata expected;
  };
  // Names are case-sensitive, unknown members are skipped even when nested, a null optional member
  // counts as absent, an empty signature counts as present, and strings keep their spaces and case
  // with only escapes decoded.
  const Row rows[] = {
      {"required members only",
       R"({"version_available":"0.2.0","download_url":"https://u.example/app","sha256":"ab12"})",
       make_record(std::nullopt, false)},
      {"all members in another order",
       R"({"mandatory":true,"sha256":"ab12","signature_hex":"ff00",
           "download_url":"https://u.example/app","version_available":"0.2.0"})",
       make_record("ff00", true)},
      {"null signature",
       R"({"version_available":"0.2.0","download_url":"https://u.example/app","sha256":"ab12",
           "signature_hex":null,"mandatory":false})",
       make_record(std::nullopt, false)},
      {"empty signature is present",
       R"({"version_available":"0.2.0","download_url":"https://u.example/app","sha256":"ab12",
           "signature_hex":""})",
       make_record("", false)},
      {"unknown members of every kind skipped",
       R"({"x":{"version_available":"9","a":[1,{"b":null}],"mandatory":"yes"},
           "version_available":"0.2.0","y":[["sha256"]],"z":1.5e3,"w":null,"v":true,
           "download_url":"https://u.example/app","u":"text","sha256":"ab12","t":-3,"s":{}})",
       make_record(std::nullopt, false)},
      {"names are case-sensitive",
       R"({"Version_Available":"1","version_available":"0.2.0",
           "download_url":"https://u.example/app","sha256":"ab12","Mandatory":"x"})",
       make_record(std::nullopt, false)},
      {"escapes decoded, texts kept as received",
       R"({"version_available":" v0.2.0\u00e9\n","download_url":"https://u.example/a\/b",
           "sha256":"AB12 "})",
       UpdateMetadata{" v0.2.0\xC3\xA9\n", "https://u.example/a/b", "AB12 ", std::nullopt, false}},
      {"array of three", R"(["0.2.0","https://u.example/app","ab12"])",
       make_record(std::nullopt, false)},
      {"array of four", R"(["0.2.0","https://u.example/app","ab12","ff00"])",
       make_record("ff00", false)},
      {"array of four with null", R"(["0.2.0","https://u.example/app","ab12",null])",
       make_record(std::nullopt, false)},
      {"array of five", R"(["0.2.0","https://u.example/app","ab12",null,true])",
       make_record(std::nullopt, true)},
      {"release signature",
       R"({"version_available":"0.2.0","download_url":"https://u.example/app","sha256":"ab12",
           "release_signature_hex":"0a0b"})",
       UpdateMetadata{"0.2.0", "https://u.example/app", "ab12", std::nullopt, false, "0a0b"}},
      {"null release signature",
       R"({"version_available":"0.2.0","download_url":"https://u.example/app","sha256":"ab12",
           "release_signature_hex":null})",
       make_record(std::nullopt, false)},
      {"expiry",
       R"({"version_available":"0.2.0","download_url":"https://u.example/app","sha256":"ab12",
           "expires":"2027-01-31T12:00:00Z"})",
       UpdateMetadata{"0.2.0", "https://u.example/app", "ab12", std::nullopt, false, std::nullopt,
                      "2027-01-31T12:00:00Z"}},
  };
  // Comparing the whole record also checks that optional fields not given stay at their defaults.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Result<UpdateMetadata> record = read_update_metadata(row.json);
    ASSERT_TRUE(record.ok()) << record.error().message;
    EXPECT_EQ(record.value(), row.expected);
  }
}

TEST(ReadUpdateMetadataTest, RejectedRecords) {
  struct Row {
    const char* name;
    const char* json;
  };
  // Any member given twice is refused, even with the same value or after null; mandatory must be a
  // boolean, required members must be strings, an array must hold three to five elements of the
  // right types, and nothing may follow the value.
  const Row rows[] = {
      {"version given twice",
       R"({"version_available":"0.2.0","version_available":"0.3.0",
           "download_url":"https://u.example/app","sha256":"ab12"})"},
      {"signature given again after null",
       R"({"version_available":"0.2.0","download_url":"https://u.example/app","sha256":"ab12",
           "signature_hex":null,"signature_hex":"ff"})"},
      {"mandatory given twice",
       R"({"version_available":"0.2.0","download_url":"https://u.example/app","sha256":"ab12",
           "mandatory":false,"mandatory":false})"},
      {"sha256 missing", R"({"version_available":"0.2.0","download_url":"https://u.example/"})"},
      {"version missing", R"({"download_url":"https://u.example/app","sha256":"ab12"})"},
      {"url missing", R"({"version_available":"0.2.0","sha256":"ab12"})"},
      {"mandatory as a string",
       R"({"version_available":"0.2.0","download_url":"https://u.example/app","sha256":"ab12",
           "mandatory":"true"})"},
      {"mandatory as a number",
       R"({"version_available":"0.2.0","download_url":"https://u.example/app","sha256":"ab12",
           "mandatory":1})"},
      {"mandatory null",
       R"({"version_available":"0.2.0","download_url":"https://u.example/app","sha256":"ab12",
           "mandatory":null})"},
      {"version as a number",
       R"({"version_available":2,"download_url":"https://u.example/app","sha256":"ab12"})"},
      {"sha256 null",
       R"({"version_available":"0.2.0","download_url":"https://u.example/app","sha256":null})"},
      {"release signature given twice",
       R"({"version_available":"0.2.0","download_url":"https://u.example/app","sha256":"ab12",
           "release_signature_hex":"0a","release_signature_hex":"0a"})"},
      {"release signature as a number",
       R"({"version_available":"0.2.0","download_url":"https://u.example/app","sha256":"ab12",
           "release_signature_hex":1})"},
      {"expiry given twice",
       R"({"version_available":"0.2.0","download_url":"https://u.example/app","sha256":"ab12",
           "expires":"2027-01-31T12:00:00Z","expires":"2999-01-31T12:00:00Z"})"},
      {"expiry as a number",
       R"({"version_available":"0.2.0","download_url":"https://u.example/app","sha256":"ab12",
           "expires":1800000000})"},
      {"signature as a number",
       R"({"version_available":"0.2.0","download_url":"https://u.example/app","sha256":"ab12",
           "signature_hex":12})"},
      {"url as an object",
       R"({"version_available":"0.2.0","download_url":{"u":"x"},"sha256":"ab12"})"},
      {"array of two", R"(["0.2.0","https://u.example/app"])"},
      {"array of six", R"(["0.2.0","https://u.example/app","ab12",null,true,1])"},
      {"array with a wrong type", R"(["0.2.0","https://u.example/app","ab12",null,"true"])"},
      {"array with a nested array", R"(["0.2.0",["https://u.example/app"],"ab12"])"},
      {"empty array", "[]"},
      {"empty object", "{}"},
      {"a string", R"("0.2.0")"},
      {"a number", "3"},
      {"null where a record is required", "null"},
      {"trailing text", R"(["0.2.0","https://u.example/app","ab12"] x)"},
      {"not JSON", "{version_available: 1}"},
      {"cut off", R"({"version_available":"0.2.0")"},
      {"empty text", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Result<UpdateMetadata> record = read_update_metadata(row.json);
    ASSERT_FALSE(record.ok());
    // Every kind of rejection shares the invalid-record code, so a caller cannot tell the cause
    // apart by code alone.
    EXPECT_EQ(record.code(), ErrorCode::kInvalidRecord);
  }
}

TEST(ReadOptionalUpdateMetadataTest, NullMeansNoUpdate) {
  // A bare null, even with white space around it, is no update rather than an error.
  Result<std::optional<UpdateMetadata>> none = read_optional_update_metadata(" null ");
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none.value().has_value());

  Result<std::optional<UpdateMetadata>> some =
      read_optional_update_metadata(R"(["0.2.0","https://u.example/app","ab12"])");
  ASSERT_TRUE(some.ok());
  ASSERT_TRUE(some.value().has_value());
  EXPECT_EQ(*some.value(), make_record(std::nullopt, false));

  // An array holding null is not null itself, so it is read as a record and refused.
  EXPECT_FALSE(read_optional_update_metadata("[null]").ok());
}

TEST(UpdateNoticeTest, PrintsVersionAsReceived) {
  UpdateMetadata record{"v0.2.0", "https://u.example/app", "ab12", std::nullopt, true};
  // The notice puts v before the version text as received, so v0.2.0 prints as vv0.2.0 and the
  // spaces in " 0.3 " are kept.
  EXPECT_EQ(update_notice(record, "0.1.0"),
            "[OTA UPDATER] New version available: vv0.2.0 (Current: v0.1.0) | Mandatory: true");
  record.version_available = " 0.3 ";
  record.mandatory = false;
  EXPECT_EQ(update_notice(record, "0.1.0"),
            "[OTA UPDATER] New version available: v 0.3  (Current: v0.1.0) | Mandatory: false");
}

// A version text cannot start a line of its own or send terminal escapes.
TEST(UpdateNoticeTest, ControlCharactersAreEscaped) {
  UpdateMetadata record{"0.2.0\n[OTA UPDATER] Atomic binary swap successful\x1b[2K",
                        "https://u.example/app", "ab12", std::nullopt, false};
  EXPECT_EQ(update_notice(record, "0.1.0"),
            "[OTA UPDATER] New version available: v0.2.0\\n[OTA UPDATER] Atomic binary swap "
            "successful\\u{1b}[2K (Current: v0.1.0) | Mandatory: false");
}

}  // namespace
}  // namespace tolmark::updater
