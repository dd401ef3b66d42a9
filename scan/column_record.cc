#include "scan/column_record.h"

#include <cmath>
#include <cstdio>

namespace tolmark::scan {

std::string column_place(const db::ColumnVerdict& verdict) {
  std::string place = verdict.database + " ";
  if (!verdict.schema.empty()) place += verdict.schema + ".";
  place += verdict.table + "." + verdict.column;
  if (!verdict.json_path.empty()) place += " " + verdict.json_path;
  return place;
}

std::string share_text(double share) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", std::round(share * 10000.0) / 10000.0);
  std::string shown = text;
  while (!shown.empty() && shown.back() == '0') shown.pop_back();
  if (!shown.empty() && shown.back() == '.') shown.pop_back();
  return shown;
}

std::string verdict_note(const db::ColumnVerdict& verdict) {
  if (verdict.confidence == db::ColumnConfidence::kRejected) return verdict.reason;
  if (verdict.outside_vault) return "full Aadhaar numbers outside an Aadhaar Data Vault";
  return {};
}

}  // namespace tolmark::scan
