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

OutputEvent message(OutputEvent::Kind kind, std::string text) {
  OutputEvent event;
  event.kind = kind;
  event.text = std::move(text);
  return event;
}

// Several senders, one per worker, each with its inputs in consecutive parcels.
TEST(OrderedOutputTest, InputsComeOutInWalkOrderWhateverOrderTheyFinishIn) {
  std::string printed;
  OutputBuffer out([&](std::string_view bytes) { printed.append(bytes); });
  auto printer = make_json_printer(out);
  RecordingDiagnostics diagnostics;
  OrderedOutput output(*printer, diagnostics, 1 << 20);
  OrderedOutput::Sender first(output);
  OrderedOutput::Sender second(output);
  // Input 2, whole, in one parcel; input 1 begun in one parcel and ended in the next; input 0
  // last of all.
  second.parcel().begin(2, "f2");
  second.parcel().add(finding_event("c1\n"));
  second.parcel().add(finding_event("c2\n"));
  second.parcel().end();
  second.send();
  EXPECT_TRUE(second.parcel().empty());
  first.parcel().begin(1, "f1");
  first.parcel().add(finding_event("b1\n"));
  first.send();
  first.parcel().begin(1, "f1");
  first.parcel().add(finding_event("b2\n"));
  first.parcel().end();
  first.send();
  out.flush();
  EXPECT_EQ(printed, "");
  second.parcel().begin(0, "f0");
  second.parcel().add(finding_event("a\n"));
  second.parcel().end();
  second.send();
  out.flush();
  EXPECT_EQ(printed, "a\nb1\nb2\nc1\nc2\n");
  EXPECT_EQ(output.counts().findings, 5u);
  EXPECT_EQ(output.counts().inputs_with_findings, 3u);
  EXPECT_EQ(output.kept_bytes(), 0u);
}

// Several inputs in one parcel take their turns like any other: kept behind a head that is
// still open, printed at once when the first is the head; their messages carry their paths.
TEST(OrderedOutputTest, InputsOfOneParcelKeepTheirTurnAndPath) {
  std::string printed;
  OutputBuffer out([&](std::string_view bytes) { printed.append(bytes); });
  auto printer = make_json_printer(out);
  RecordingDiagnostics diagnostics;
  OrderedOutput output(*printer, diagnostics, 1 << 20);
  OrderedOutput::Sender head(output);
  OrderedOutput::Sender other(output);
  other.parcel().begin(1, "f1");
  other.parcel().add(message(OutputEvent::Kind::kNote, "skipped"));
  other.parcel().end();
  other.parcel().begin(2, "f2");
  other.parcel().add(finding_event("c\n"));
  other.parcel().end();
  other.send();
  head.parcel().begin(0, "f0");
  head.parcel().add(finding_event("a\n"));
  head.send();  // 0 is the head but still open: 1 and 2 wait
  out.flush();
  EXPECT_EQ(printed, "a\n");
  EXPECT_TRUE(diagnostics.lines.empty());
  EXPECT_GT(output.kept_bytes(), 0u);
  head.parcel().begin(0, "f0");
  head.parcel().end();
  head.send();  // the head moves past 0, then 1 and 2, which are complete
  other.parcel().begin(3, "f3");
  other.parcel().add(message(OutputEvent::Kind::kError, "gone"));
  other.parcel().end();
  other.send();  // the head: out at once
  out.flush();
  EXPECT_EQ(printed, "a\nc\n");
  EXPECT_EQ(diagnostics.lines, (std::vector<std::string>{"note: f1: skipped", "error: f3: gone"}));
  EXPECT_EQ(output.counts().findings, 2u);
  EXPECT_EQ(output.counts().inputs_with_findings, 2u);
  EXPECT_EQ(output.counts().unreadable, 1u);
  EXPECT_EQ(output.kept_bytes(), 0u);
}

// A parcel comes back to its sender once printed and is filled again: it holds only its new
// events. The event added last stays open to more findings until the next event or input.
TEST(OrderedOutputTest, AParcelFilledAgainHoldsOnlyItsNewEvents) {
  std::string printed;
  OutputBuffer out([&](std::string_view bytes) { printed.append(bytes); });
  auto printer = make_json_printer(out);
  RecordingDiagnostics diagnostics;
  OrderedOutput output(*printer, diagnostics, 1 << 20);
  OrderedOutput::Sender sender(output);
  for (std::uint64_t id = 0; id < 4; ++id) {
    Parcel& parcel = sender.parcel();
    EXPECT_TRUE(parcel.empty());
    EXPECT_EQ(parcel.events(), 0u);
    parcel.begin(id, "f" + std::to_string(id));
    EXPECT_EQ(parcel.last(), nullptr);
    if (id % 2 == 0) {
      parcel.add(finding_event(std::string(id + 1, 'x') + "\n"));
      OutputEvent* last = parcel.last();
      ASSERT_NE(last, nullptr);
      last->text += "y\n";  // a second finding joins the first
      ++last->findings;
    } else {
      OutputEvent end;
      end.kind = OutputEvent::Kind::kEndInput;
      end.scanned = true;
      end.bytes = 10;
      parcel.add(std::move(end));
    }
    EXPECT_EQ(parcel.events(), 1u);
    parcel.end();
    EXPECT_EQ(parcel.last(), nullptr);
    sender.send();
  }
  out.flush();
  EXPECT_EQ(printed, "x\ny\nxxx\ny\n");
  EXPECT_EQ(output.counts().findings, 4u);
  EXPECT_EQ(output.counts().inputs_with_findings, 2u);
  EXPECT_EQ(output.counts().inputs_scanned, 2u);
  EXPECT_EQ(output.counts().bytes_scanned, 20u);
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
  OrderedOutput::Sender head(output);
  head.parcel().begin(0, "head");  // being scanned
  const std::string finding(1000, 'x');
  std::atomic<std::uint64_t> finished{0};
  std::thread fast([&] {
    OrderedOutput::Sender sender(output);
    for (std::uint64_t id = 1; id <= kInputs; ++id) {
      sender.parcel().begin(id, "small");
      sender.parcel().add(finding_event(finding + "\n"));
      sender.parcel().end();
      sender.send();
      finished = id;
    }
  });
  // Once the kept findings reach the budget, the fast worker can add nothing more until the
  // head is done: it holds no more than the budget and one parcel, and has stopped short.
  while (output.kept_bytes() < kBudget) std::this_thread::yield();
  const std::size_t bound = kBudget + sizeof(OutputEvent) + finding.size() + 1 + 5;
  EXPECT_LE(output.kept_bytes(), bound);
  EXPECT_LT(finished.load(), kInputs);
  head.parcel().add(finding_event("head\n"));
  head.parcel().end();
  head.send();
  fast.join();
  out.flush();
  EXPECT_EQ(output.counts().findings, kInputs + 1);
  EXPECT_EQ(printed.substr(0, 5), "head\n");
  EXPECT_EQ(printed.size(), 5 + kInputs * (finding.size() + 1));
}

}  // namespace
}  // namespace tolmark::scan
