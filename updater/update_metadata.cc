// Reading update records with nlohmann-json's SAX interface. A DOM parse would keep only one of
// two members with the same name, so it cannot tell that a record names `version_available`
// twice; the event stream shows every member, and the reader rejects the record at the second
// occurrence of a known name. Members with unknown names are skipped by depth counting, whatever
// they hold. Tested by tests/updater/update_metadata_test.cc.
#include "updater/update_metadata.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "updater/printable.h"

namespace tolmark::updater {
namespace {

using json = nlohmann::json;

enum Field : int {
  kVersion = 0,
  kUrl,
  kSha256,
  kSignature,
  kMandatory,
  kReleaseSignature,
  kExpires,
  kNoField
};

constexpr std::array<std::string_view, 7> kFieldNames = {
    "version_available", "download_url",          "sha256", "signature_hex",
    "mandatory",         "release_signature_hex", "expires"};
// The array form holds the first five fields only.
constexpr std::size_t kArrayFields = 5;

// Builds one record from the SAX events of one JSON text. Any event that breaks the rules
// returns false, which stops the parse; `error` then says why.
class RecordReader final : public nlohmann::json_sax<json> {
 public:
  bool null() override {
    if (depth_ == 0) {
      is_null_ = true;
      return true;
    }
    if (skipping()) return true;
    return take_scalar(Value::kNull, {}, false);
  }
  bool boolean(bool value) override {
    if (skipping()) return true;
    return take_scalar(Value::kBool, {}, value);
  }
  bool number_integer(number_integer_t) override { return other_scalar(); }
  bool number_unsigned(number_unsigned_t) override { return other_scalar(); }
  bool number_float(number_float_t, const string_t&) override { return other_scalar(); }
  bool string(string_t& value) override {
    if (skipping()) return true;
    return take_scalar(Value::kString, value, false);
  }
  bool binary(binary_t&) override { return other_scalar(); }

  bool start_object(std::size_t) override { return open(Container::kObject); }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(Container::kArray); }
  bool end_array() override { return close(); }

  bool key(string_t& name) override {
    if (skipping()) return true;
    current_ = kNoField;
    for (std::size_t i = 0; i < kFieldNames.size(); ++i) {
      if (name == kFieldNames[i]) current_ = static_cast<Field>(i);
    }
    if (current_ != kNoField && seen_[current_]) {
      return fail("member \"" + std::string(kFieldNames[current_]) + "\" given twice");
    }
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    if (error.empty()) error = std::string("not valid JSON: ") + e.what();
    return false;
  }

  // After a complete parse: the record, or why there is none.
  bool is_null() const { return is_null_; }
  static Error invalid(const std::string& why) {
    return make_error(ErrorCode::kInvalidRecord, "Invalid update record: " + why);
  }
  Result<UpdateMetadata> finish() {
    if (!error.empty()) return invalid(error);
    if (top_ == Container::kArray) {
      if (array_length_ < 3 || array_length_ > 5) {
        return invalid("an array record needs 3 to 5 values");
      }
    } else if (top_ == Container::kObject) {
      for (Field field : {kVersion, kUrl, kSha256}) {
        if (!seen_[field]) {
          return invalid("member \"" + std::string(kFieldNames[field]) + "\" missing");
        }
      }
    } else {
      return invalid("not an object or an array");
    }
    return record_;
  }

  std::string error;

 private:
  enum class Container { kNone, kObject, kArray };
  enum class Value { kNull, kBool, kString, kOther };

  // A number (or binary value): never a valid field value, but fine inside an unknown member.
  bool other_scalar() {
    if (skipping()) return true;
    return take_scalar(Value::kOther, {}, false);
  }

  // Inside a member with an unknown name: everything is skipped until its value ends.
  bool skipping() const { return skip_depth_ > 0; }

  bool fail(const std::string& why) {
    if (error.empty()) error = why;
    return false;
  }

  bool open(Container kind) {
    if (depth_ == 0) {
      top_ = kind;
      depth_ = 1;
      return true;
    }
    if (skipping()) {
      ++skip_depth_;
      return true;
    }
    if (top_ == Container::kObject && current_ == kNoField) {
      skip_depth_ = 1;
      return true;
    }
    return fail("a nested value where a field value was expected");
  }

  bool close() {
    if (skipping()) {
      --skip_depth_;
      return true;
    }
    --depth_;
    return true;
  }

  // A scalar value at depth 1: an array element or the value of the member just named.
  bool take_scalar(Value type, const std::string& text, bool flag) {
    Field field = kNoField;
    if (top_ == Container::kArray) {
      if (array_length_ >= kArrayFields) return fail("an array record has at most 5 values");
      field = static_cast<Field>(array_length_++);
    } else {
      field = current_;
      current_ = kNoField;
      if (field == kNoField) return true;  // an unknown member's scalar value
    }
    seen_[field] = true;
    switch (field) {
      case kVersion:
      case kUrl:
      case kSha256: {
        if (type != Value::kString) return wrong_type(field, "a string");
        std::string* target = field == kVersion ? &record_.version_available
                              : field == kUrl   ? &record_.download_url
                                                : &record_.sha256;
        *target = text;
        return true;
      }
      case kSignature:
      case kReleaseSignature:
      case kExpires: {
        std::optional<std::string>& target = field == kSignature ? record_.signature_hex
                                             : field == kExpires ? record_.expires
                                                                 : record_.release_signature_hex;
        if (type == Value::kNull) {
          target.reset();
          return true;
        }
        if (type != Value::kString) return wrong_type(field, "a string or null");
        target = text;
        return true;
      }
      case kMandatory:
        if (type != Value::kBool) return wrong_type(field, "true or false");
        record_.mandatory = flag;
        return true;
      case kNoField:
        break;
    }
    return true;
  }

  bool wrong_type(Field field, const char* expected) {
    return fail("\"" + std::string(kFieldNames[field]) + "\" must be " + expected);
  }

  UpdateMetadata record_;
  std::array<bool, kFieldNames.size()> seen_{};
  Container top_ = Container::kNone;
  Field current_ = kNoField;
  int depth_ = 0;
  int skip_depth_ = 0;
  std::size_t array_length_ = 0;
  bool is_null_ = false;
};

}  // namespace

Result<std::optional<UpdateMetadata>> read_optional_update_metadata(std::string_view json_text) {
  RecordReader reader;
  bool parsed = json::sax_parse(json_text.begin(), json_text.end(), &reader,
                                json::input_format_t::json, /*strict=*/true);
  if (parsed && reader.is_null()) return std::optional<UpdateMetadata>();
  if (!parsed && reader.error.empty()) reader.error = "not valid JSON";
  Result<UpdateMetadata> record = reader.finish();
  if (!record.ok()) return record.error();
  return std::optional<UpdateMetadata>(std::move(record).value());
}

Result<UpdateMetadata> read_update_metadata(std::string_view json_text) {
  Result<std::optional<UpdateMetadata>> record = read_optional_update_metadata(json_text);
  if (!record.ok()) return record.error();
  if (!record.value().has_value()) {
    return RecordReader::invalid("null where a record was expected");
  }
  return std::move(*record.value());
}

std::string update_notice(const UpdateMetadata& record, std::string_view current_version) {
  std::string line = "[OTA UPDATER] New version available: v";
  line += printable(record.version_available);
  line += " (Current: v";
  line += printable(current_version);
  line += ") | Mandatory: ";
  line += record.mandatory ? "true" : "false";
  return line;
}

}  // namespace tolmark::updater
