// Reading baselines as a stream of JSON events (nlohmann-json's SAX interface): the file is read
// in chunks of 256 KiB, each entry is checked when its object closes and handed on (to a
// BaselineBuilder for parse_baseline, as 16 bytes for read_baseline), and nothing else of it is
// kept.
//
// A document is judged as a whole, whatever order its keys come in: a JSON error anywhere
// (a syntax error, nesting deeper than a baseline's, a number out of range) wins, then the
// format name, the version, unknown keys, the key check value, the rule sets, the findings
// array and its first bad entry, in that order. Entries after the first bad one are not kept.
// Only the bounds stop the reading at once.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <istream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <streambuf>
#include <system_error>

#include "scan/baseline.h"

namespace tolmark::scan {
namespace {

using Json = nlohmann::json;

constexpr std::string_view kFormatName = "tolmark-scan baseline";
// A baseline is three levels deep; refusing deeper documents early keeps a hostile file of a
// million "[" from costing anything.
constexpr std::size_t kMaxNesting = 8;

base::Error<BaselineError> error(BaselineError code, std::string_view name, std::string_view what) {
  return base::make_error(code, "baseline " + std::string(name) + ": " + std::string(what));
}

base::Error<BaselineError> malformed(std::string_view name, std::string_view what) {
  return error(BaselineError::kMalformed, name, "malformed: " + std::string(what));
}

base::Error<BaselineError> too_many_entries(std::string_view name, std::uint64_t bound) {
  return error(BaselineError::kTooLarge, name,
               "more than " + std::to_string(bound) + " findings, the most a baseline may hold");
}

base::Error<BaselineError> too_many_bytes(std::string_view name, std::uint64_t bound) {
  return error(BaselineError::kTooLarge, name,
               "more than " + std::to_string(bound) + " bytes, the most a baseline may hold");
}

bool is_fingerprint(std::string_view text) {
  BaselineFingerprints::Key key;
  return BaselineFingerprints::key_of(text, key);
}

// Where accepted entries go.
class EntrySink {
 public:
  virtual ~EntrySink() = default;
  // `key`: the entry's fingerprint as bytes.
  virtual void add(const BaselineEntry& entry, const BaselineFingerprints::Key& key) = 0;
};

// The event handler: a small state machine over the positions a baseline has (the document,
// its rule sets, its findings, one entry) and "anything else", which is only skipped.
class BaselineEvents {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  BaselineEvents(std::string_view name, std::uint64_t max_entries, EntrySink& sink)
      : name_(name), max_entries_(max_entries), sink_(sink) {}

  bool null() { return scalar(Value::kOther, nullptr); }
  bool boolean(bool) { return scalar(Value::kOther, nullptr); }
  bool number_integer(number_integer_t value) {
    number_ = std::to_string(value);
    return scalar(Value::kInteger, nullptr);
  }
  bool number_unsigned(number_unsigned_t value) {
    number_ = std::to_string(value);
    return scalar(Value::kInteger, nullptr);
  }
  bool number_float(number_float_t value, const string_t&) {
    if (!std::isfinite(value))
      return stop(malformed(name_, "not valid JSON: a number is out of range"));
    return scalar(Value::kOther, nullptr);
  }
  bool string(string_t& value) { return scalar(Value::kString, &value); }
  bool binary(binary_t&) { return scalar(Value::kOther, nullptr); }
  bool start_object(std::size_t) { return open(Value::kObject); }
  bool start_array(std::size_t) { return open(Value::kArray); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(string_t& key) {
    key_ = std::move(key);
    if (stack_.back() == Place::kDocument) {
      static constexpr std::string_view kKnown[] = {"format", "version", "key_check", "rule_sets",
                                                    "findings"};
      if (std::find(std::begin(kKnown), std::end(kKnown), key_) == std::end(kKnown) &&
          !unknown_key_) {
        unknown_key_ = key_;
      }
    } else if (stack_.back() == Place::kEntry) {
      static constexpr std::string_view kKnown[] = {"fingerprint", "rule_set", "rule", "path"};
      if (std::find(std::begin(kKnown), std::end(kKnown), key_) == std::end(kKnown) &&
          !entry_.unknown_key) {
        entry_.unknown_key = key_;
      }
    }
    return true;
  }
  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception& fault) {
    // A number too large for a double comes as an out_of_range (406), not a syntax error.
    if (fault.id == 406) return stop(malformed(name_, "not valid JSON: a number is out of range"));
    // `position` counts the bytes consumed; at or past the text's size, it ended too soon.
    const std::string at = position >= text_size_() ? "it ends early (truncated?)"
                                                    : "at byte " + std::to_string(position);
    return stop(malformed(name_, "not valid JSON: " + at));
  }

  // The size of the text once its end has been read (the largest number until then), for
  // parse_error to tell a truncated text from a bad byte.
  void set_text_size(std::function<std::uint64_t()> text_size) {
    text_size_ = std::move(text_size);
  }
  // Stops the parse with `fault`, which outranks everything the document would say.
  bool stop(base::Error<BaselineError> fault) {
    if (!stopped_) stopped_ = std::move(fault);
    return false;
  }

  // The verdict on the whole document, once the parse has ended.
  std::optional<base::Error<BaselineError>> verdict() {
    if (stopped_) return std::move(stopped_);
    if (!format_ok_) {
      return error(BaselineError::kMalformed, name_,
                   "not a tolmark-scan baseline (no \"format\": \"tolmark-scan baseline\")");
    }
    if (!version_) return malformed(name_, "\"version\" is not an integer");
    if (*version_ != std::to_string(kBaselineVersion)) {
      return error(BaselineError::kOtherVersion, name_,
                   "format version " + *version_ + "; this tolmark-scan reads version " +
                       std::to_string(kBaselineVersion));
    }
    if (unknown_key_) return malformed(name_, "unknown key \"" + *unknown_key_ + "\"");
    if (!key_check_) return malformed(name_, "\"key_check\" is not 32 lower-case hex digits");
    if (!rule_sets_ok_) return malformed(name_, "\"rule_sets\" is not an array of strings");
    if (!findings_ok_) return malformed(name_, "\"findings\" is not an array");
    if (bad_entry_) return malformed(name_, *bad_entry_);
    return std::nullopt;
  }

  std::string key_check() const { return key_check_.value_or(std::string()); }
  std::vector<std::string>& rule_sets() { return rule_sets_; }

 private:
  enum class Place { kDocument, kRuleSets, kFindings, kEntry, kSkipped };
  enum class Value { kString, kInteger, kObject, kArray, kOther };

  struct Entry {
    std::optional<std::string> unknown_key;
    BaselineEntry fields;
    BaselineFingerprints::Key key;
    bool has[4] = {false, false, false, false};  // fingerprint, rule_set, rule, path: strings
  };

  // A value that is no container; `text` is set for a string.
  bool scalar(Value value, string_t* text) {
    take(value, text);
    return !stopped_;
  }

  bool open(Value value) {
    if (stack_.size() >= kMaxNesting) return stop(malformed(name_, "nested too deeply"));
    stack_.push_back(take(value, nullptr));
    return !stopped_;
  }

  bool close() {
    const Place closed = stack_.back();
    stack_.pop_back();
    if (closed == Place::kEntry) end_entry();
    return true;
  }

  // Records a value at the current position; for a container, returns the place it opens.
  Place take(Value value, string_t* text) {
    if (stack_.empty()) {
      if (value == Value::kObject) return Place::kDocument;
      return Place::kSkipped;  // format_ok_ stays false: not a baseline
    }
    switch (stack_.back()) {
      case Place::kDocument:
        return take_in_document(value, text);
      case Place::kRuleSets:
        if (value == Value::kString) {
          rule_sets_.push_back(std::move(*text));
        } else {
          rule_sets_ok_ = false;
        }
        return Place::kSkipped;
      case Place::kFindings:
        if (entries_ == max_entries_) {
          stop(too_many_entries(name_, max_entries_));
          return Place::kSkipped;
        }
        if (value == Value::kObject) {
          entry_ = Entry{};
          return Place::kEntry;
        }
        note_bad_entry(" is not an object");
        ++entries_;
        return Place::kSkipped;
      case Place::kEntry:
        take_in_entry(value, text);
        return Place::kSkipped;
      case Place::kSkipped:
        return Place::kSkipped;
    }
    return Place::kSkipped;
  }

  Place take_in_document(Value value, string_t* text) {
    if (key_ == "format") {
      format_ok_ = value == Value::kString && *text == kFormatName;
    } else if (key_ == "version") {
      version_.reset();
      if (value == Value::kInteger) version_ = number_;
    } else if (key_ == "key_check") {
      key_check_.reset();
      if (value == Value::kString && is_fingerprint(*text)) key_check_ = std::move(*text);
    } else if (key_ == "rule_sets") {
      rule_sets_.clear();
      rule_sets_ok_ = value == Value::kArray;
      if (rule_sets_ok_) return Place::kRuleSets;
    } else if (key_ == "findings") {
      findings_ok_ = value == Value::kArray;
      if (findings_ok_) return Place::kFindings;
    }
    return Place::kSkipped;
  }

  void take_in_entry(Value value, string_t* text) {
    static constexpr std::string_view kFields[] = {"fingerprint", "rule_set", "rule", "path"};
    std::string* targets[] = {&entry_.fields.fingerprint, &entry_.fields.rule_set,
                              &entry_.fields.rule, &entry_.fields.path};
    for (std::size_t i = 0; i < 4; ++i) {
      if (key_ != kFields[i]) continue;
      entry_.has[i] =
          value == Value::kString && (i != 0 || BaselineFingerprints::key_of(*text, entry_.key));
      if (entry_.has[i]) *targets[i] = std::move(*text);
    }
  }

  void end_entry() {
    if (entry_.unknown_key) {
      note_bad_entry(" has an unknown key \"" + *entry_.unknown_key + "\"");
    } else if (!entry_.has[0]) {
      note_bad_entry(".fingerprint is not 32 lower-case hex digits");
    } else if (!entry_.has[1]) {
      note_bad_entry(".rule_set is not a string");
    } else if (!entry_.has[2]) {
      note_bad_entry(".rule is not a string");
    } else if (!entry_.has[3]) {
      note_bad_entry(".path is not a string");
    } else if (!bad_entry_) {
      sink_.add(entry_.fields, entry_.key);
    }
    ++entries_;
  }

  void note_bad_entry(const std::string& what) {
    if (!bad_entry_) bad_entry_ = "findings[" + std::to_string(entries_) + "]" + what;
  }

  std::string_view name_;
  std::uint64_t max_entries_;
  EntrySink& sink_;
  std::function<std::uint64_t()> text_size_;
  std::vector<Place> stack_;
  std::string key_;
  std::string number_;  // the text of the last integer
  std::optional<base::Error<BaselineError>> stopped_;
  bool format_ok_ = false;
  std::optional<std::string> version_;
  std::optional<std::string> unknown_key_;
  std::optional<std::string> key_check_;
  std::vector<std::string> rule_sets_;
  bool rule_sets_ok_ = false;
  bool findings_ok_ = false;
  std::uint64_t entries_ = 0;
  Entry entry_;
  std::optional<std::string> bad_entry_;
};

// A file as a stream buffer that reads at most one byte past `bound`, so a file larger than the
// bound is found out without reading it.
class BoundedFileBuffer final : public std::streambuf {
 public:
  BoundedFileBuffer(std::FILE* file, std::uint64_t bound)
      : file_(file), bound_(bound), chunk_(new char[kChunk]) {}

  // The file's size once its end was read; the largest number until then.
  std::uint64_t size_if_ended() const { return ended_ ? total_ : UINT64_MAX; }
  bool over_bound() const { return total_ > bound_; }
  int read_error() const { return read_error_; }

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (total_ > bound_ || read_error_ != 0) return traits_type::eof();
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, bound_ + 1 - total_));
    const std::size_t got = std::fread(chunk_.get(), 1, want, file_);
    if (got == 0) {
      if (std::ferror(file_)) read_error_ = errno != 0 ? errno : EIO;
      ended_ = true;
      return traits_type::eof();
    }
    total_ += got;
    if (total_ > bound_) return traits_type::eof();
    setg(chunk_.get(), chunk_.get(), chunk_.get() + got);
    return traits_type::to_int_type(*gptr());
  }

 private:
  static constexpr std::size_t kChunk = 256 * 1024;
  std::FILE* file_;
  std::uint64_t bound_;
  std::unique_ptr<char[]> chunk_;
  std::uint64_t total_ = 0;
  int read_error_ = 0;
  bool ended_ = false;
};

class BuilderSink final : public EntrySink {
 public:
  void add(const BaselineEntry& entry, const BaselineFingerprints::Key&) override {
    entries.push_back(entry);
  }
  std::vector<BaselineEntry> entries;
};

class KeySink final : public EntrySink {
 public:
  void add(const BaselineEntry&, const BaselineFingerprints::Key& key) override {
    keys.push_back(key);
  }
  std::vector<BaselineFingerprints::Key> keys;
};

}  // namespace

base::Result<Baseline, BaselineError> parse_baseline(std::string_view text, std::string_view name,
                                                     const BaselineBounds& bounds) {
  if (text.size() > bounds.bytes) return too_many_bytes(name, bounds.bytes);
  BuilderSink sink;
  BaselineEvents events(name, bounds.entries, sink);
  events.set_text_size([&] { return static_cast<std::uint64_t>(text.size()); });
  Json::sax_parse(text.begin(), text.end(), &events);
  if (auto fault = events.verdict()) return std::move(*fault);
  BaselineBuilder builder(events.key_check(), std::move(events.rule_sets()));
  for (const BaselineEntry& e : sink.entries)
    builder.add(e.fingerprint, e.rule_set, e.rule, e.path);
  return std::move(builder).finish();
}

base::Result<BaselineFingerprints, BaselineError> read_baseline(const std::string& path,
                                                                std::string_view expected_key_check,
                                                                const BaselineBounds& bounds) {
  std::error_code status_error;
  const auto status = std::filesystem::status(path, status_error);
  if (status.type() == std::filesystem::file_type::not_found) {
    return error(BaselineError::kMissing, path, "no such file");
  }
  if (status_error) {
    return error(BaselineError::kUnreadable, path, "cannot be read: " + status_error.message());
  }
  if (status.type() != std::filesystem::file_type::regular) {
    return error(BaselineError::kUnreadable, path, "not a regular file");
  }
  std::error_code size_error;
  const std::uintmax_t size = std::filesystem::file_size(path, size_error);
  if (!size_error && size > bounds.bytes) return too_many_bytes(path, bounds.bytes);

  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (file == nullptr) {
    return error(BaselineError::kUnreadable, path,
                 std::string("cannot be read: ") + std::strerror(errno));
  }
  BoundedFileBuffer buffer(file.get(), bounds.bytes);
  std::istream stream(&buffer);
  KeySink sink;
  BaselineEvents events(path, bounds.entries, sink);
  events.set_text_size([&] { return buffer.size_if_ended(); });
  Json::sax_parse(stream, &events);
  // What stopped the reading outranks what the bytes read so far would say.
  if (buffer.read_error() != 0) {
    return error(BaselineError::kUnreadable, path,
                 std::string("cannot be read: ") + std::strerror(buffer.read_error()));
  }
  if (buffer.over_bound()) return too_many_bytes(path, bounds.bytes);
  if (auto fault = events.verdict()) return std::move(*fault);
  if (events.key_check() != expected_key_check) {
    return error(BaselineError::kOtherKey, path,
                 "written under another fingerprint key (its key check value differs); use "
                 "the key it was written with, or write the baseline again");
  }
  return BaselineFingerprints(std::move(sink.keys));
}

}  // namespace tolmark::scan
