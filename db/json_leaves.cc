#include "db/json_leaves.h"

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace tolmark::db {
namespace {

bool plain_key(std::string_view key) {
  if (key.empty()) return false;
  for (char c : key) {
    const bool word =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!word) return false;
  }
  return true;
}

// Collects leaves first and hands them over only once the whole document parsed, so a
// malformed document yields nothing.
class LeafCollector final : public nlohmann::json_sax<nlohmann::json> {
 public:
  std::vector<std::pair<std::string, std::string>> leaves;

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t value) override { return leaf(std::to_string(value)); }
  bool number_unsigned(number_unsigned_t value) override { return leaf(std::to_string(value)); }
  bool number_float(number_float_t, const string_t& text) override { return leaf(text); }
  bool string(string_t& value) override { return leaf(value); }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return open(false); }
  bool key(string_t& name) override {
    Frame& frame = frames_.back();
    frame.key_length_in_path = 0;
    if (frames_.size() > kMaxJsonDepth) return true;
    std::string step;
    if (plain_key(name)) {
      step = "." + name;
    } else {
      step = "[" +
             nlohmann::json(name).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
             "]";
    }
    path_ += step;
    frame.key_length_in_path = step.size();
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(true); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  struct Frame {
    bool array;
    std::size_t path_length;  // path_ before this container's steps
    std::size_t key_length_in_path = 0;
  };

  bool open(bool array) {
    // A value inside an object follows its key: drop the key step once the value is done.
    frames_.push_back(Frame{array, path_.size()});
    if (array && frames_.size() <= kMaxJsonDepth) path_ += "[*]";
    return true;
  }
  bool close() {
    path_.resize(frames_.back().path_length);
    frames_.pop_back();
    after_value();
    return true;
  }
  bool leaf(std::string_view value) {
    if (frames_.empty()) return true;  // a bare scalar is not a document we look into
    leaves.emplace_back(path_.empty() ? "$" : "$" + path_, std::string(value));
    after_value();
    return true;
  }
  // An object's key step ends with its value.
  void after_value() {
    if (frames_.empty() || frames_.back().array) return;
    Frame& frame = frames_.back();
    path_.resize(path_.size() - frame.key_length_in_path);
    frame.key_length_in_path = 0;
  }

  std::vector<Frame> frames_;
  std::string path_;
};

}  // namespace

bool for_each_json_leaf(std::string_view document, const JsonLeafVisitor& visit) {
  const std::size_t first = document.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos || (document[first] != '{' && document[first] != '[')) {
    return false;
  }
  LeafCollector collector;
  if (!nlohmann::json::sax_parse(document.begin(), document.end(), &collector,
                                 nlohmann::json::input_format_t::json, true, false)) {
    return false;
  }
  for (const auto& [path, value] : collector.leaves) visit(path, value);
  return true;
}

}  // namespace tolmark::db
