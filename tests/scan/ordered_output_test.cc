// The ordered output: findings of inputs scanned in parallel come out in walk order, and the
// findings kept for inputs behind a slow head stay within the budget, however many inputs a
// fast worker finishes meanwhile.
#include "scan/ordered_output.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace tolmark::scan {
namespace {

OutputEvent finding_event(std::string bytes) {
  OutputEvent event;
  event.kind = OutputEvent::Kind::kFinding;
  event.formatted = true;
  event.text = std::move(bytes);
  return event;
}

TEST(OrderedOutputTest, InputsComeOutInWalkOrderWhateverOrderTheyFinishIn) {
  std::string printed;
  OutputBuffer out([&](std::string_view bytes) { printed.append(bytes); });
  auto printer = make_json_printer(out);
  RecordingDiagnostics diagnostics;
  OrderedOutput output(*printer, diagnostics, 1 << 20);
  for (std::uint64_t id : {0, 1, 2}) output.open(id, "f" + std::to_string(id));
  std::vector<OutputEvent> batch;
  batch.push_back(finding_event("c1\n"));
  batch.push_back(finding_event("c2\n"));
  output.deliver(2, batch);
  EXPECT_TRUE(batch.empty());
  output.close(2);
  output.deliver(1, finding_event("b\n"));
  output.deliver(0, finding_event("a\n"));
  output.close(1);
  output.close(0);
  out.flush();
  EXPECT_EQ(printed, "a\nb\nc1\nc2\n");
  EXPECT_EQ(output.counts().findings, 4u);
  EXPECT_EQ(output.counts().inputs_with_findings, 3u);
  EXPECT_EQ(output.kept_bytes(), 0u);
}

OutputEvent message(OutputEvent::Kind kind, std::string text) {
  OutputEvent event;
  event.kind = kind;
  event.text = std::move(text);
  return event;
}

// An input handed over whole, in one call, takes its turn like any other: kept behind a head
// that is still open, printed at once when it is the head; its messages carry its path.
TEST(OrderedOutputTest, InputsHandedOverWholeKeepTheirTurnAndPath) {
  std::string printed;
  OutputBuffer out([&](std::string_view bytes) { printed.append(bytes); });
  auto printer = make_json_printer(out);
  RecordingDiagnostics diagnostics;
  OrderedOutput output(*printer, diagnostics, 1 << 20);
  std::vector<OutputEvent> events;
  events.push_back(finding_event("c\n"));
  output.complete(2, "f2", events);
  EXPECT_TRUE(events.empty());
  events.push_back(message(OutputEvent::Kind::kNote, "skipped"));
  output.complete(1, "f1", events);
  output.open(0, "f0");
  output.deliver(0, finding_event("a\n"));
  out.flush();
  EXPECT_EQ(printed, "a\n");
  EXPECT_TRUE(diagnostics.lines.empty());
  output.close(0);  // the head moves past 0, then 1 and 2, which are complete
  events.push_back(message(OutputEvent::Kind::kError, "gone"));
  output.complete(3, "f3", events);  // the head: out at once
  out.flush();
  EXPECT_EQ(printed, "a\nc\n");
  EXPECT_EQ(diagnostics.lines, (std::vector<std::string>{"note: f1: skipped", "error: f3: gone"}));
  EXPECT_EQ(output.counts().findings, 2u);
  EXPECT_EQ(output.counts().unreadable, 1u);
  EXPECT_EQ(output.kept_bytes(), 0u);
}

// A worker that finishes input after input behind a head that is still being scanned waits
// once the findings kept for all of them reach the budget, and goes on when the head is done.
TEST(OrderedOutputTest, FindingsKeptBehindTheHeadStayWithinTheBudget) {
  std::string printed;
  OutputBuffer out([&](std::string_view bytes) { printed.append(bytes); });
  auto printer = make_json_printer(out);
  RecordingDiagnostics diagnostics;
  constexpr std::size_t kBudget = 64 * 1024;
  constexpr std::uint64_t kInputs = 1000;
  OrderedOutput output(*printer, diagnostics, kBudget);
  output.open(0, "head");
  const std::string finding(1000, 'x');
  std::atomic<std::uint64_t> finished{0};
  std::thread fast([&] {
    for (std::uint64_t id = 1; id <= kInputs; ++id) {
      output.open(id, "small");
      output.deliver(id, finding_event(finding + "\n"));
      output.close(id);
      finished = id;
    }
  });
  // Once the kept findings reach the budget, the fast worker can add nothing more until the
  // head is done: it holds no more than the budget and one event, and has stopped short.
  while (output.kept_bytes() < kBudget) std::this_thread::yield();
  const std::size_t bound = kBudget + sizeof(OutputEvent) + finding.size() + 1;
  EXPECT_LE(output.kept_bytes(), bound);
  EXPECT_LT(finished.load(), kInputs);
  output.deliver(0, finding_event("head\n"));
  output.close(0);
  fast.join();
  out.flush();
  EXPECT_EQ(output.counts().findings, kInputs + 1);
  EXPECT_EQ(printed.substr(0, 5), "head\n");
  EXPECT_EQ(printed.size(), 5 + kInputs * (finding.size() + 1));
}

}  // namespace
}  // namespace tolmark::scan
