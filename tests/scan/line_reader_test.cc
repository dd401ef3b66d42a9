// The line reader: how reads of any size become runs of whole lines, how an overlong line is
// cut into pieces, and how binary input and failed reads end a read.
#include "scan/line_reader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace tolmark::scan {
namespace {

struct Outcome {
  std::vector<std::string> runs;  // describe()
  ReadResult::Status status;
  std::uint64_t bytes;
};

// "line+offset[piece bytes/chars]:text"
std::string describe(const LineRun& run) {
  std::string text = std::to_string(run.start.line) + "+" + std::to_string(run.start.offset);
  if (run.piece) {
    text += "[" + std::to_string(run.piece->bytes_before) + "/" +
            std::to_string(run.piece->chars_before) + "]";
  }
  return text + ":" + std::string(run.text);
}

// A source that hands out `input` in reads as large as the reader has room for.
LineReader::Source feed(const std::string& input) {
  return [&input, fed = std::size_t{0}](char* into, std::size_t room) mutable -> long long {
    const std::size_t n = std::min(room, input.size() - fed);
    std::memcpy(into, input.data() + fed, n);
    fed += n;
    return static_cast<long long>(n);
  };
}

// Feeds `input` in reads of `read_size`; a read after `fail_after` bytes fails with EIO.
Outcome read_all(const std::string& input, std::size_t read_size, std::size_t max_line, bool sniff,
                 std::size_t fail_after = std::string::npos) {
  LineReader reader(read_size, max_line);
  std::size_t fed = 0;
  Outcome outcome;
  const ReadResult result = reader.read(
      [&](char* into, std::size_t room) -> ssize_t {
        if (fed >= fail_after) {
          errno = EIO;
          return -1;
        }
        const std::size_t n = std::min({room, input.size() - fed, fail_after - fed});
        std::memcpy(into, input.data() + fed, n);
        fed += n;
        return static_cast<ssize_t>(n);
      },
      sniff, [&](const LineRun& run) { outcome.runs.push_back(describe(run)); });
  outcome.status = result.status;
  outcome.bytes = result.bytes;
  return outcome;
}

TEST(LineReaderTest, RunsOfWholeLinesAndPiecesOfOverlongOnes) {
  using Status = ReadResult::Status;
  const std::string x15(15, 'x');
  struct Case {
    std::string name;
    std::string input;
    std::size_t read_size, max_line;
    std::vector<std::string> runs;
  };
  const std::vector<Case> cases = {
      {"one byte per read", "a\nb\r\n\nc", 1, 16, {"1+0:a\n", "2+2:b\r\n", "3+5:\n", "4+6:c"}},
      {"reads larger than the input", "a\nb\r\n\nc", 64, 16, {"1+0:a\nb\r\n\n", "4+6:c"}},
      {"a trailing carriage return stays", "a\r", 1, 16, {"1+0:a\r"}},
      {"an overlong line in pieces, the next line whole",
       std::string(40, 'y') + "\nz\n",
       64,
       16,
       {"1+0[0/0]:" + std::string(16, 'y'), "1+16[16/16]:" + std::string(16, 'y'),
        "1+32[32/32]:" + std::string(8, 'y'), "2+41:z\n"}},
      {"a piece never ends on a carriage return that a line feed may follow",
       x15 + "\r\nz",
       64,
       16,
       {"1+0[0/0]:" + x15, "2+17:z"}},
      {"a piece never splits a character",
       x15 + "\xC3\xA9" + "abc\n",
       64,
       16,
       {"1+0[0/0]:" + x15,
        "1+15[15/15]:\xC3\xA9"
        "abc"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = read_all(c.input, c.read_size, c.max_line, false);
    EXPECT_EQ(outcome.runs, c.runs);
    EXPECT_EQ(outcome.status, Status::kDone);
    EXPECT_EQ(outcome.bytes, c.input.size());
  }
}

TEST(LineReaderTest, LinesCountedInARunOfThousandsPlaceTheNextRun) {
  // 10,000 lines in one run, the first 5,000 of them empty (a byte lane of the count sees a
  // line feed in every block), then lines of every length modulo 7.
  std::string lines(5000, '\n');
  for (int i = 0; i < 5000; ++i) lines += std::string(i % 7, 'a') + "\n";
  const Outcome outcome = read_all(lines + "z", 1 << 16, 1 << 16, false);
  ASSERT_EQ(outcome.runs.size(), 2u);
  EXPECT_EQ(outcome.runs[1], "10001+" + std::to_string(lines.size()) + ":z");
}

TEST(LineReaderTest, ALineFeedCountToldByTheVisitorNumbersTheNextRun) {
  // The visitor's count stands in for the reader's own, for runs of whole lines only: told a
  // hundred per run, each run starts a hundred lines after the last; pieces of an overlong line
  // and the unfinished last line still move on by their own line feeds.
  LineReader reader(2, 16);
  const std::string input = "a\nb\n" + std::string(20, 'y') + "\nc\nd";
  std::vector<std::string> runs;
  reader.read(feed(input), false, [&](const LineRun& run) {
    runs.push_back(std::to_string(run.start.line) + ":" + std::string(run.text));
    reader.tell_line_feeds(100);
  });
  EXPECT_EQ(runs, (std::vector<std::string>{"1:a\n", "101:b\n", "201:" + std::string(16, 'y'),
                                            "201:" + std::string(4, 'y'), "202:c\n", "302:d"}));
}

TEST(LineReaderTest, KeptRunsStayInPlaceUntilTheNextRunAndCutAsBefore) {
  // Lines of every length, overlong ones among them, no final line feed: with runs kept, each
  // run of whole lines still holds its text when the next run comes, and the runs handed out
  // are those of a reader that keeps nothing.
  std::string input;
  for (int i = 0; i < 300; ++i)
    input += std::string(i % 23, static_cast<char>('a' + i % 26)) + "\n";
  input += std::string(50, 'y') + "\nlast";
  for (const std::size_t read_size : {1, 7, 64, 1000}) {
    SCOPED_TRACE("read size " + std::to_string(read_size));
    LineReader reader(read_size, 32);
    reader.set_runs_kept(true);
    std::vector<std::string> runs;
    std::string_view kept;
    std::string kept_copy;
    reader.read(feed(input), false, [&](const LineRun& run) {
      EXPECT_EQ(kept, kept_copy) << "changed before the run after it";
      runs.push_back(describe(run));
      kept = run.piece ? std::string_view() : run.text;
      kept_copy = std::string(kept);
    });
    EXPECT_EQ(runs, read_all(input, read_size, 32, false).runs);
  }
}

TEST(LineReaderTest, BinaryInputAndFailedReads) {
  using Status = ReadResult::Status;
  // A NUL among the first 8 KiB: nothing is handed out, however small the reads.
  const Outcome binary = read_all(std::string("AKIA\0", 5) + std::string(9000, '\n'), 7, 64, true);
  EXPECT_EQ(binary.status, Status::kBinary);
  EXPECT_TRUE(binary.runs.empty());
  // A NUL after the first 8 KiB is text, and so is any NUL when binary input is not sniffed.
  EXPECT_EQ(read_all(std::string(8192, '\n') + std::string("\0", 1), 4096, 64, true).status,
            Status::kDone);
  EXPECT_EQ(read_all(std::string("a\0\n", 3), 1, 64, false).runs,
            std::vector<std::string>{std::string("1+0:a\0\n", 7)});
  // A failed read ends the read after the lines already handed out.
  const Outcome failed = read_all("a\nb\nc", 1, 64, false, 3);
  EXPECT_EQ(failed.status, Status::kError);
  EXPECT_EQ(failed.runs, std::vector<std::string>{"1+0:a\n"});
}

}  // namespace
}  // namespace tolmark::scan
