// The report page, the workbook and the inventory file for 100,000 findings: CPU time and size. Run
// by hand: build-tests/bin/report_bench (targets: the page in at most 2 s of CPU and 5 MB). The
// findings are 25,000 rows (6,250 files with four kinds each, four findings and three masked
// samples per row), the shape a large tree gives; the page shows every row.
#include <cstdio>
#include <ctime>
#include <string>

#include "report/html_page.h"
#include "report/inventory.h"
#include "report/location.h"
#include "report/xlsx_workbook.h"

namespace {

double cpu_seconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

}  // namespace

int main() {
  using namespace tolmark::report;
  const char* kinds[] = {"Email Address", "Indian PAN", "Aadhaar Number", "AWS Access Key ID"};
  FindingsTable table;
  double start = cpu_seconds();
  for (int file = 0; file < 6250; ++file) {
    const std::string path = "srv/exports/customers/part-" + std::to_string(file) + ".csv";
    for (int kind = 0; kind < 4; ++kind) {
      LocationRow& row = table.row(
          {LocationKind::kFile, path, kind == 3 ? "secrets" : "identifiers", kinds[kind]});
      FindingsTable::add(row, kind % 2 == 0 ? RowConfidence::kValidated : RowConfidence::kPattern,
                         4);
      for (int s = 0; s < 3; ++s) {
        table.add_sample(row, "asha" + std::to_string(s) + "@exampl****");
      }
    }
  }
  const double gathered = cpu_seconds() - start;
  ReportFacts facts{"2025-12-06", "0.1.0", {"srv"}, {"identifiers", "secrets"}, nullptr};
  start = cpu_seconds();
  const std::string page = render_html_page(table.rows(), facts);
  const double rendered = cpu_seconds() - start;
  start = cpu_seconds();
  const std::string inventory = render_inventory(
      merge_inventory({}, table.rows(), "2025-12-06", [](const LocationKey&) { return true; }));
  const double inventoried = cpu_seconds() - start;
  start = cpu_seconds();
  const auto parsed = parse_inventory(inventory);
  const double read_back = cpu_seconds() - start;
  start = cpu_seconds();
  const std::string book = "/tmp/tolmark-report-bench.xlsx";
  const std::string failure = write_xlsx_workbook(book, table.rows(), facts);
  const double workbook = cpu_seconds() - start;
  std::FILE* file = std::fopen(book.c_str(), "rb");
  long book_size = -1;
  if (file != nullptr && std::fseek(file, 0, SEEK_END) == 0) book_size = std::ftell(file);
  if (file != nullptr) std::fclose(file);
  std::remove(book.c_str());
  std::printf("workbook: %.3f s CPU, %.2f MB%s\n", workbook, book_size / 1e6,
              failure.empty() ? "" : " (failed)");
  std::printf("rows %zu; gathering %.3f s CPU\n", table.rows().size(), gathered);
  std::printf("html page: %.3f s CPU, %.2f MB\n", rendered, page.size() / 1e6);
  std::printf("inventory: written in %.3f s CPU, %.2f MB; read back in %.3f s CPU (%s)\n",
              inventoried, inventory.size() / 1e6, read_back, parsed.ok() ? "ok" : "failed");
  return parsed.ok() ? 0 : 1;
}
