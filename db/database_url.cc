#include "db/database_url.h"

#include <charconv>
#include <optional>
#include <vector>

namespace tolmark::db {
namespace {

DbResult<DatabaseUrl> malformed(std::string message) {
  return base::make_error(DbError::kAddress, std::move(message));
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> percent_decoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = hex_digit(text[i + 1]);
    const int low = hex_digit(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return out;
}

// The parts of `scheme://authority/path?query` after the scheme.
struct Parts {
  std::string_view user_info;  // before the last '@' of the authority; may be empty
  bool has_user_info = false;
  std::string_view host_port;
  std::string_view path;   // after the authority, without its leading '/'
  std::string_view query;  // after '?'
  bool has_query = false;
};

Parts split(std::string_view rest) {
  Parts parts;
  const std::size_t authority_end = rest.find_first_of("/?");
  std::string_view authority = rest.substr(0, authority_end);
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    parts.user_info = authority.substr(0, at);
    parts.has_user_info = true;
    authority.remove_prefix(at + 1);
  }
  parts.host_port = authority;
  std::string_view tail =
      authority_end == std::string_view::npos ? std::string_view() : rest.substr(authority_end);
  const std::size_t question = tail.find('?');
  if (question != std::string_view::npos) {
    parts.query = tail.substr(question + 1);
    parts.has_query = true;
    tail = tail.substr(0, question);
  }
  if (!tail.empty() && tail[0] == '/') tail.remove_prefix(1);
  parts.path = tail;
  return parts;
}

std::vector<std::string_view> query_items(std::string_view query) {
  std::vector<std::string_view> items;
  while (true) {
    const std::size_t amp = query.find('&');
    if (!query.substr(0, amp).empty()) items.push_back(query.substr(0, amp));
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return items;
}

std::string_view item_key(std::string_view item) { return item.substr(0, item.find('=')); }

// `scheme://` + the user without the password + host, path and the query without `password=`.
std::string shown_address(std::string_view scheme, const Parts& parts, bool& had_password) {
  std::string shown(scheme);
  shown += "://";
  if (parts.has_user_info) {
    const std::size_t colon = parts.user_info.find(':');
    if (colon != std::string_view::npos) had_password = true;
    shown.append(parts.user_info.substr(0, colon)).push_back('@');
  }
  shown.append(parts.host_port);
  shown.push_back('/');
  shown.append(parts.path);
  std::string query;
  for (std::string_view item : query_items(parts.query)) {
    if (item_key(item) == "password") {
      had_password = true;
      continue;
    }
    query.append(query.empty() ? "" : "&").append(item);
  }
  if (!query.empty()) shown.append("?").append(query);
  return shown;
}

DbResult<DatabaseUrl> parse_mariadb(std::string_view scheme, std::string_view rest) {
  const Parts parts = split(rest);
  DatabaseUrl url;
  url.engine = Engine::kMariaDb;
  url.shown = shown_address(scheme, parts, url.password_in_url);
  if (parts.has_user_info) {
    const std::size_t colon = parts.user_info.find(':');
    const auto user = percent_decoded(parts.user_info.substr(0, colon));
    if (!user) return malformed("a '%' in the user name is not followed by two hex digits");
    url.user = *user;
    if (colon != std::string_view::npos) {
      const auto password = percent_decoded(parts.user_info.substr(colon + 1));
      if (!password) return malformed("a '%' in the password is not followed by two hex digits");
      url.password = *password;
    }
  }
  std::string_view host = parts.host_port;
  if (const std::size_t colon = host.rfind(':');
      colon != std::string_view::npos && host.find(']', colon) == std::string_view::npos) {
    const std::string_view port = host.substr(colon + 1);
    unsigned value = 0;
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (port.empty() || error != std::errc() || end != port.data() + port.size() || value == 0 ||
        value > 65535) {
      return malformed("the port is not a number from 1 to 65535");
    }
    url.port = static_cast<std::uint16_t>(value);
    host = host.substr(0, colon);
  }
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  const auto decoded_host = percent_decoded(host);
  const auto database = percent_decoded(parts.path);
  if (!decoded_host || !database) return malformed("a '%' is not followed by two hex digits");
  url.host = *decoded_host;
  url.database = *database;
  if (url.database.empty()) return malformed("the address names no database (.../DATABASE)");
  for (std::string_view item : query_items(parts.query)) {
    const std::string_view key = item_key(item);
    if (key == "socket" && item.size() > key.size() + 1) {
      const auto socket = percent_decoded(item.substr(key.size() + 1));
      if (!socket) return malformed("a '%' in the socket path is not followed by two hex digits");
      url.socket = *socket;
    } else if (key == "password") {
      const auto password = percent_decoded(item.substr(std::min(item.size(), key.size() + 1)));
      if (!password) return malformed("a '%' in the password is not followed by two hex digits");
      url.password = *password;
    } else {
      return malformed("unknown parameter '" + std::string(key) + "'; expected socket");
    }
  }
  return url;
}

}  // namespace

DbResult<DatabaseUrl> parse_database_url(std::string_view text) {
  const std::size_t separator = text.find("://");
  if (separator == std::string_view::npos) {
    return malformed("expected postgresql://, mysql://, mariadb:// or sqlite:// at the start");
  }
  const std::string_view scheme = text.substr(0, separator);
  const std::string_view rest = text.substr(separator + 3);
  if (scheme == "sqlite") {
    if (rest.empty()) return malformed("the address names no file (sqlite://PATH)");
    DatabaseUrl url;
    url.engine = Engine::kSqlite;
    url.shown = std::string(text);
    url.target = std::string(rest);
    return url;
  }
  if (scheme == "postgresql" || scheme == "postgres") {
    DatabaseUrl url;
    url.engine = Engine::kPostgres;
    url.shown = shown_address(scheme, split(rest), url.password_in_url);
    url.target = std::string(text);
    return url;
  }
  if (scheme == "mysql" || scheme == "mariadb") return parse_mariadb(scheme, rest);
  return malformed("expected postgresql://, mysql://, mariadb:// or sqlite:// at the start");
}

}  // namespace tolmark::db
