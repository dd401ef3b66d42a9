// The `shred-demo` command: shreds a 4096-byte working buffer and prints the one-line report.
// The line is printed whatever the report says; only the full demonstration treats a failed
// verification as a fault.
#include <cstdint>
#include <string>
#include <vector>

#include "app/commands.h"
#include "engines/dod_shredder.h"

namespace tolmark::app {

namespace {
constexpr std::size_t kShredDemoBytes = 4096;
}  // namespace

void run_shred_demo(LineSink& out) {
  std::vector<std::uint8_t> buffer(kShredDemoBytes);
  const engines::ShredReport report = engines::DodShredder().shred(buffer);
  out.write_line(
      "[SHRED] DoD 5220.22-M 7-Pass complete. Bytes wiped: " + std::to_string(report.bytes_wiped) +
      ", Verified zeroed: " + (report.verification_passed ? "true" : "false"));
}

}  // namespace tolmark::app
