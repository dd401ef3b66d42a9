#include "scan/line_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

#include "base/line_feeds.h"
#include "scan/platform/files.h"
#include "scan/text_encoding.h"

namespace tolmark::scan {
namespace {

bool is_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// Bytes of the sequence that `lead` starts (1 for ASCII and for bytes that start none).
std::size_t sequence_length(char lead) {
  const auto byte = static_cast<unsigned char>(lead);
  if (byte >= 0xF0) return 4;
  if (byte >= 0xE0) return 3;
  if (byte >= 0xC0) return 2;
  return 1;
}

// Where to cut a full buffer of `size` bytes that holds no line feed: not inside a UTF-8
// sequence that the next bytes complete, and not after a carriage return that the next byte
// may turn into a line end. Never 0, so every cut makes progress.
std::size_t piece_end(const char* data, std::size_t size) {
  std::size_t end = size;
  if (end > 1 && data[end - 1] == '\r') --end;
  // Back up to the lead byte of the last sequence (at most three continuation bytes).
  std::size_t start = end;
  while (start > 0 && end - start < 4) {
    --start;
    if (!is_continuation(data[start])) break;
  }
  if (!is_continuation(data[start]) && start + sequence_length(data[start]) > end) end = start;
  return end == 0 ? size : end;
}

std::uint64_t count_chars(const char* data, std::size_t size) {
  return static_cast<std::uint64_t>(
      std::count_if(data, data + size, [](char c) { return !is_continuation(c); }));
}

}  // namespace

LineReader::LineReader(std::size_t read_size, std::size_t max_line)
    : read_size_(std::max<std::size_t>(read_size, 1)),
      max_line_(std::max<std::size_t>(max_line, 16)),
      capacity_(std::max(max_line_, kBinarySniffBytes)),
      buffer_(new char[capacity_]) {}

ReadResult LineReader::read(const Source& source, bool sniff_binary, const RunVisitor& visit) {
  char* data = buffer_.get();
  const std::size_t capacity = capacity_;
  std::size_t filled = 0;  // bytes in the buffer
  ReadResult result;
  engines::TextPosition at;                 // where data[0] lies in the input
  std::optional<engines::LinePiece> piece;  // set while inside an overlong line
  bool sniffing = sniff_binary;
  std::size_t clean = 0;  // bytes at the front known to hold no line feed

  // Hands out data[0, end) and moves the rest to the front.
  auto consume = [&](std::size_t end) {
    std::memmove(data, data + end, filled - end);
    filled -= end;
    at.offset += end;
  };
  // After a run of whole lines data[0, end): the rest moves to the front of the other buffer
  // when runs are kept.
  auto consume_run = [&](std::size_t end) {
    if (!keep_runs_) {
      consume(end);
      return;
    }
    if (!second_buffer_) second_buffer_.reset(new char[capacity]);
    char* const other = data == buffer_.get() ? second_buffer_.get() : buffer_.get();
    std::memcpy(other, data + end, filled - end);
    data = other;
    filled -= end;
    at.offset += end;
  };
  // Ends an overlong line at the line feed data[line_feed].
  auto finish_piece = [&](std::size_t line_feed) {
    std::size_t end = line_feed;
    if (end > 0 && data[end - 1] == '\r') --end;
    if (end > 0) visit(LineRun{std::string_view(data, end), at, piece});
    piece.reset();
    consume(line_feed + 1);
    ++at.line;
  };

  while (true) {
    // Past the sniffing, the unfinished line never grows beyond the limit without being cut,
    // so where lines are cut does not depend on how the reads fall.
    const std::size_t limit = sniffing ? capacity : max_line_;
    const std::size_t room = std::min(read_size_, limit - filled);
    const long long got = source(data + filled, room);
    if (got < 0) {
      result.status = ReadResult::Status::kError;
      result.error = errno;
      return result;
    }
    const std::size_t fresh = static_cast<std::size_t>(got);
    filled += fresh;
    result.bytes += fresh;
    const bool at_end = fresh == 0;

    if (sniffing) {
      if (filled < kBinarySniffBytes && !at_end) continue;
      sniffing = false;
      if (std::memchr(data, '\0', std::min(filled, kBinarySniffBytes)) != nullptr) {
        result.status = ReadResult::Status::kBinary;
        return result;
      }
    }

    if (at_end) {
      if (filled > 0) visit(LineRun{std::string_view(data, filled), at, piece});
      return result;
    }

    // data[0, clean) is known to hold no line feed, so only the rest is searched.
    if (std::string_view(data + clean, filled - clean).rfind('\n') != std::string_view::npos) {
      if (piece) {
        finish_piece(static_cast<const char*>(std::memchr(data + clean, '\n', filled - clean)) -
                     data);
      }
      if (const std::size_t last = std::string_view(data, filled).rfind('\n');
          last != std::string_view::npos) {
        const std::size_t end = last + 1;
        const std::string_view lines(data, end);
        told_line_feeds_.reset();
        visit(LineRun{lines, at, std::nullopt});
        at.line += told_line_feeds_ ? *told_line_feeds_ : base::count_line_feeds(lines);
        consume_run(end);
      }
    }
    // What is left is one unfinished line; cut it while it has reached the limit.
    while (filled >= max_line_) {
      const std::size_t end = piece_end(data, max_line_);
      if (!piece) piece = engines::LinePiece{};
      visit(LineRun{std::string_view(data, end), at, piece});
      piece->bytes_before += end;
      piece->chars_before += count_chars(data, end);
      consume(end);
    }
    clean = filled;
  }
}

ReadResult LineReader::read_fd(int fd, bool sniff_binary, const RunVisitor& visit) {
  return read_raw(
      [fd](char* into, std::size_t size) {
        while (true) {
          const long long got = platform::read_some(fd, into, size);
          if (got >= 0 || errno != EINTR) return got;
        }
      },
      sniff_binary, visit);
}

ReadResult LineReader::read_raw(const Source& raw, bool sniff_binary, const RunVisitor& visit) {
  DecodingSource source(raw);
  ReadResult result = read(std::ref(source), sniff_binary, visit);
  result.bytes = source.raw_bytes();  // the file's bytes, whatever their encoding
  return result;
}

}  // namespace tolmark::scan
