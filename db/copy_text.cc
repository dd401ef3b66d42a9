#include "db/copy_text.h"

namespace tolmark::db {
namespace {

int digit_value(char c, int base) {
  int value = -1;
  if (c >= '0' && c <= '9') value = c - '0';
  if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  return value < base ? value : -1;
}

}  // namespace

bool decode_copy_row(std::string_view line, std::size_t width, std::vector<std::string>& fields,
                     std::vector<bool>& nulls) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  fields.resize(width);
  nulls.assign(width, false);
  std::size_t field = 0;
  if (width == 0) return line.empty();
  fields[0].clear();
  std::size_t start = 0;  // of the current field in `line`
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\t') {
      if (line.substr(start, i - start) == "\\N") nulls[field] = true;
      if (++field >= width) return false;
      fields[field].clear();
      start = i + 1;
      continue;
    }
    if (c != '\\' || i + 1 >= line.size()) {
      fields[field].push_back(c);
      continue;
    }
    const char e = line[++i];
    switch (e) {
      case 'b':
        fields[field].push_back('\b');
        break;
      case 'f':
        fields[field].push_back('\f');
        break;
      case 'n':
        fields[field].push_back('\n');
        break;
      case 'r':
        fields[field].push_back('\r');
        break;
      case 't':
        fields[field].push_back('\t');
        break;
      case 'v':
        fields[field].push_back('\v');
        break;
      case 'x': {
        int value = 0;
        std::size_t used = 0;
        while (used < 2 && i + 1 < line.size() && digit_value(line[i + 1], 16) >= 0) {
          value = value * 16 + digit_value(line[++i], 16);
          ++used;
        }
        if (used == 0) {
          fields[field].push_back('x');
        } else {
          fields[field].push_back(static_cast<char>(value));
        }
        break;
      }
      default:
        if (digit_value(e, 8) >= 0) {
          int value = digit_value(e, 8);
          for (int used = 1; used < 3 && i + 1 < line.size() && digit_value(line[i + 1], 8) >= 0;
               ++used) {
            value = value * 8 + digit_value(line[++i], 8);
          }
          fields[field].push_back(static_cast<char>(value & 0xff));
        } else {
          fields[field].push_back(e);
        }
        break;
    }
  }
  if (line.substr(start) == "\\N") nulls[field] = true;
  return field + 1 == width;
}

}  // namespace tolmark::db
