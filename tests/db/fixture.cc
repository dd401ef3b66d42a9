#include "tests/db/fixture.h"

#include "tests/engines/identifier_examples.h"

namespace tolmark::db::fixture {
namespace {

namespace ex = engines::examples;

std::string quoted(const std::string& text) { return "'" + text + "'"; }

// A PAN: five letters (the fourth a holder type), four digits, a letter.
std::string pan(unsigned seed) {
  const std::string d = ex::digits(8, seed);
  std::string value = "AB";
  value.push_back(static_cast<char>('A' + (d[0] - '0')));
  value.push_back("PCHFATBLJG"[d[1] - '0']);
  value.push_back(static_cast<char>('K' + (d[2] - '0')));
  value += d.substr(3, 4);
  value.push_back(static_cast<char>('A' + (d[7] - '0')));
  return value;
}

// Twelve digits, the first 2-9, with no check digit: about one in ten passes Verhoeff.
std::string order_number(unsigned seed) {
  return static_cast<char>('2' + seed % 8) + ex::digits(11, seed * 7 + 3);
}

}  // namespace

std::string statements(Dialect dialect) {
  const bool postgres = dialect == Dialect::kPostgres;
  const bool mariadb = dialect == Dialect::kMariaDb;
  const std::string json = postgres ? "jsonb" : mariadb ? "JSON" : "JSON";
  const std::string q = mariadb ? "`" : "\"";
  const std::string text = mariadb ? "VARCHAR(200)" : "TEXT";
  std::string sql;
  sql += "CREATE TABLE customers (id INTEGER PRIMARY KEY, uid_num BIGINT, pan_no " + text +
         ", order_no " + text + ", masked_uid " + text + ", pin_code " + text + ", ifsc " + text +
         ", notes " + text + ", digest " + text + ", mobile " + text + ", dob DATE);\n";
  for (int i = 0; i < kRows; ++i) {
    const unsigned seed = static_cast<unsigned>(i) + 1;
    const std::string aadhaar = ex::aadhaar(seed);
    sql += "INSERT INTO customers VALUES (" + std::to_string(i + 1) + ", " + aadhaar + ", " +
           quoted(pan(seed)) + ", " + quoted(order_number(seed)) + ", " +
           quoted("XXXX XXXX " + aadhaar.substr(8)) + ", " + quoted("5600" + ex::digits(2, seed)) +
           ", " + quoted("SBIN0" + ex::digits(6, seed + 99)) + ", " +
           quoted(i % 10 == 0 ? "customer gave PAN " + pan(seed + 500) + " at the desk"
                              : "called about the delivery") +
           ", " + quoted(ex::digits(32, seed) + ex::digits(32, seed + 1)) + ", " +
           quoted("9" + ex::digits(9, seed)) + ", '1990-01-01');\n";
  }
  sql += "CREATE TABLE events (id INTEGER PRIMARY KEY, payload " + json + ");\n";
  for (int i = 0; i < kRows; ++i) {
    const unsigned seed = static_cast<unsigned>(i) + 1;
    sql += "INSERT INTO events VALUES (" + std::to_string(i + 1) + ", '{\"contact\": {\"pan\": \"" +
           pan(seed + 900) + "\", \"city\": \"Pune\"}, " + "\"upi_ref\": \"" +
           order_number(seed + 300) + "\"}');\n";
  }
  // Unicode and quotes in names; e-mail addresses in a column whose name hints nothing.
  const auto ident = [&](const std::string& name) {
    std::string out = q;
    for (char c : name) out += c == q[0] ? q + q : std::string(1, c);
    return out + q;
  };
  const std::string odd_table = ident("Kunden \xc3\xbc\"s");
  sql += "CREATE TABLE " + odd_table + " (" + ident("contact \"at\" here") + " " + text + ");\n";
  for (int i = 0; i < kRows; ++i) {
    sql += "INSERT INTO " + odd_table + " VALUES ('person" + std::to_string(i) + "@example.in');\n";
  }
  // A name written to end the identifier early in every dialect: read, never run.
  const std::string hostile = ident("x\"`; DROP TABLE customers; --");
  sql += "CREATE TABLE " + hostile + " (pan_no " + text + ");\n";
  sql += "INSERT INTO " + hostile + " VALUES ('" + pan(7) + "');\n";
  sql += "CREATE TABLE empty_table (aadhaar " + text + ");\n";
  sql += "CREATE VIEW customer_pans AS SELECT pan_no FROM customers;\n";
  return sql;
}

std::vector<std::string> labels() {
  return {
      "customers.uid_num Aadhaar Number",
      "customers.pan_no PAN",
      "customers.notes PAN",
      "customers.mobile Indian Mobile Number",
      "customers.dob Date of Birth",
      "events.payload $.contact.pan PAN",
      "Kunden \xc3\xbc\"s.contact \"at\" here Email Address",
      "empty_table.aadhaar Aadhaar Number",
      "customers.ifsc IFSC",
      "x\"`; DROP TABLE customers; --.pan_no PAN",
  };
}

}  // namespace tolmark::db::fixture
