#include "scan/scan_run.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "scan/chance_rate_hold.h"
#include "scan/help_exchange.h"
#include "scan/line_reader.h"
#include "scan/platform/files.h"
#include "scan/platform/interrupt.h"

#if TOLMARK_HAVE_ARCHIVES
#include <unistd.h>

#include "archives/archive_kind.h"
#include "archives/archive_walk.h"
#endif

namespace tolmark::scan {
namespace {

using Kind = OutputEvent::Kind;

struct Job {
  std::uint64_t id = 0;
  WalkItem item;
};

// Consecutive inputs scanned by one thread together, so that many small files cost one walk
// lock between them, not one each. A batch ends after kBatchInputs inputs, once the sizes of its
// files reach kBatchBytes (a large file goes nearly alone), or after a stream, which should be
// read as soon as it is walked. A file listed without its size counts as the files read so far
// did on average; until some were read, a batch holds at most kFirstBatchInputs inputs.
//
// Why 64: with two threads on 20,000 files of 2 KiB, batches of 16 met at the walk lock about
// 100 times a run (each a sleep and a wake-up, and the walk's state moving between the cores),
// batches of 64 a few times; the bytes bound keeps larger files in small batches, so that the
// threads still end together.
using Batch = std::vector<Job>;
constexpr std::size_t kBatchInputs = 64;
constexpr std::size_t kFirstBatchInputs = 16;
constexpr std::uint64_t kBatchBytes = 256 * 1024;

// The walk shared by every thread of a run: a thread that needs inputs walks the next batch
// itself, under a lock held only while it walks. No thread hands work to another or waits for
// one to do so, a thread never waits while there is anything left to walk, and batches are
// taken in walk order (the ordered output relies on it).
class SharedWalk {
 public:
  explicit SharedWalk(Walker& walker) : walker_(walker) {}

  // Fills `batch` (emptied first, its memory kept) with the next batch; leaves it empty once the
  // walk is over or the run interrupted. `bytes_read`: what the files of the caller's previous
  // `batch` held when they were opened.
  void next(Batch& batch, std::uint64_t bytes_read) {
    const std::size_t inputs_read = batch.size();
    batch.clear();
    std::lock_guard<std::mutex> lock(mutex_);
    inputs_read_ += inputs_read;
    bytes_read_ += bytes_read;
    const std::uint64_t unsized = inputs_read_ == 0 ? 0 : bytes_read_ / inputs_read_;
    const std::size_t most = inputs_read_ == 0 ? kFirstBatchInputs : kBatchInputs;
    std::uint64_t bytes = 0;
    while (!over_ && batch.size() < most && bytes < kBatchBytes) {
      std::optional<WalkItem> item;
      if (platform::interruption() == 0) item = walker_.next();
      if (!item) {
        over_ = true;
        break;
      }
      const bool stream = item->kind == WalkItem::Kind::kStdin ||
                          (item->kind == WalkItem::Kind::kFile && !item->regular);
      if (item->kind == WalkItem::Kind::kFile) bytes += item->sized ? item->size : unsized;
      batch.push_back(Job{next_id_++, std::move(*item)});
      if (stream) break;
    }
  }

 private:
  std::mutex mutex_;
  Walker& walker_;  // guarded by mutex_
  std::uint64_t next_id_ = 0;
  bool over_ = false;
  // Of the batches scanned so far: inputs, and the bytes their files held.
  std::uint64_t inputs_read_ = 0;
  std::uint64_t bytes_read_ = 0;
};

// The end of the walk: a thread with nothing left to walk takes, one at a time, the inputs of
// other threads' batches that they have not begun, so that the threads end together however
// large the files of the last batches are (a file listed without its size counts as the files
// read before it did on average). A thread scanning a batch looks, before each input, whether
// another is idle, and if so hands over the rest of its batch.
class Leftovers {
 public:
  // The calling thread has a batch to scan.
  void busy() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++busy_;
  }
  // Whether a thread waits for inputs: the batch's rest should be handed over.
  bool wanted() const { return idle_.load(std::memory_order_relaxed) > 0; }
  // The calling thread hands over `batch` from its input `from` on (none begun), and ends it.
  void give(Batch& batch, std::size_t from) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (std::size_t i = from; i < batch.size(); ++i) {
      const std::uint64_t id = batch[i].id;
      left_.emplace(id, std::move(batch[i]));
    }
    --busy_;
    more_.notify_all();
  }
  // The calling thread's batch is scanned.
  void done() {
    std::lock_guard<std::mutex> lock(mutex_);
    --busy_;
    more_.notify_all();
  }
  // The calling thread has nothing left to walk, and takes inputs from now on.
  void idle() { idle_.fetch_add(1, std::memory_order_relaxed); }
  // For an idle thread: the first input handed over and not taken yet; none once no thread
  // scans a batch and none is left.
  std::optional<Job> take() {
    std::unique_lock<std::mutex> lock(mutex_);
    more_.wait(lock, [&] { return !left_.empty() || busy_ == 0; });
    if (left_.empty()) return std::nullopt;
    // The lowest first: the ordered output's head is never left waiting behind later inputs.
    std::optional<Job> job(std::move(left_.begin()->second));
    left_.erase(left_.begin());
    return job;
  }

 private:
  std::mutex mutex_;
  std::condition_variable more_;
  std::size_t busy_ = 0;
  std::map<std::uint64_t, Job> left_;  // by input number
  std::atomic<std::size_t> idle_{0};
};

// What the progress line shows, updated live by the workers.
struct LiveCounts {
  std::atomic<std::uint64_t> inputs{0};
  std::atomic<std::uint64_t> bytes{0};
  std::atomic<std::uint64_t> findings{0};
};

std::string reason(int error) { return std::generic_category().message(error); }

OutputEvent message_event(Kind kind, std::string text) {
  OutputEvent event;
  event.kind = kind;
  event.text = std::move(text);
  return event;
}

// Bytes read from a file before the reader starts, handed to the reader as its first bytes.
struct ReadAhead {
  const char* bytes = nullptr;
  long long size = 0;  // -1: the read failed with `error`
  int error = 0;
  std::size_t served = 0;
  bool pending = false;  // not all handed to the reader yet (a failure or the end included)

  // As LineReader::Source.
  long long serve(char* into, std::size_t room) {
    if (size < 0) {
      pending = false;
      errno = error;
      return -1;
    }
    const std::size_t count = std::min(room, static_cast<std::size_t>(size) - served);
    std::memcpy(into, bytes + served, count);
    served += count;
    pending = served < static_cast<std::size_t>(size);
    return static_cast<long long>(count);
  }
};

// What the reader reads an opened input through: the bytes read ahead first, then the input,
// a regular file no further than its size at the open (when known).
struct FileSource {
  ReadAhead* ahead;
  int fd;
  bool regular;
  std::uint64_t known_size;  // 0: unknown
  std::uint64_t handed = 0;

  // As LineReader::Source.
  long long read(char* into, std::size_t size) {
    long long got = 0;
    if (ahead->pending) {
      got = ahead->serve(into, size);
    } else if (known_size == 0 || handed < known_size) {
      do {
        got = regular ? platform::read_file_some(fd, into, size)
                      : platform::read_some(fd, into, size);
      } while (got < 0 && errno == EINTR);
    }
    if (got > 0) handed += static_cast<std::uint64_t>(got);
    return got;
  }
};

// Scans inputs one at a time. Findings are formatted here, in parallel with the other
// workers, and handed to the ordered output in parcels: those of a batch of small inputs
// together, a large input's in pieces.
class Worker {
 public:
  Worker(const ScanOptions& options, const engines::LineScanner& scanner, const Printer& printer,
         OrderedOutput& output, LiveCounts* live, Suppressor* suppressor,
         HelpExchange* exchange = nullptr)
      : options_(options),
        scanner_(scanner),
        printer_(printer),
        sender_(output),
        live_(live),
        suppressor_(suppressor),
        exchange_(exchange),
        reader_(options.read_size, options.max_line) {
    if (exchange_ != nullptr) helped_runs_.emplace(*exchange_);
  }

  // Scans one input. Its events may wait in the parcel until send().
  void run(const Job& job) {
    path_ = &job.item.path;
    sender_.parcel().begin(job.id, job.item.path);
    // After an interruption, inputs not yet begun are left out (they still pass through the
    // ordered output, which waits for every number).
    const bool left_out = platform::interruption() != 0;
    switch (left_out ? WalkItem::Kind::kNote : job.item.kind) {
      case WalkItem::Kind::kNote:
        if (!left_out) add(job.id, message_event(Kind::kNote, job.item.message));
        break;
      case WalkItem::Kind::kError:
        add(job.id, message_event(Kind::kError, job.item.message));
        break;
      case WalkItem::Kind::kFile:
      case WalkItem::Kind::kStdin:
        scan_input(job);
        break;
    }
    sender_.parcel().end();
    if (full()) sender_.send();
    if (live_ != nullptr) live_->inputs.fetch_add(1, std::memory_order_relaxed);
  }

  // Hands over the events that wait in the parcel.
  void send() { sender_.send(); }

  // The sizes of the regular files opened since the last call, as their opens found them.
  std::uint64_t take_bytes_opened() { return std::exchange(bytes_opened_, 0); }

  // `hand_over` is called once, when the next file turns out worth help, before it is read.
  void set_hand_over(std::function<void()> hand_over) { hand_over_ = std::move(hand_over); }

 private:
  // Bounds on what waits here before it goes to the ordered output in one lock.
  static constexpr std::size_t kBatchEvents = 512;
  static constexpr std::size_t kBatchBytes = 64 * 1024;
  // A file is helped from this many runs' worth of bytes: a smaller one ends before help
  // would pay.
  static constexpr std::uint64_t kRunsToHelp = 4;
  // Reads of a helped file are this many times longer.
  static constexpr std::size_t kHelpedReadFactor = 4;

  std::size_t helped_read_size() const {
    return options_.read_size > SIZE_MAX / kHelpedReadFactor
               ? options_.read_size
               : options_.read_size * kHelpedReadFactor;
  }

  bool full() {
    const Parcel& parcel = sender_.parcel();
    return parcel.events() >= kBatchEvents || parcel.bytes() >= kBatchBytes;
  }

  void add(std::uint64_t id, OutputEvent&& event) {
    sender_.parcel().add(std::move(event));
    if (full()) send(id);
  }

  // The last event of the parcel grew (the parcel counts its bytes itself).
  void grow(std::uint64_t id, std::size_t /*bytes*/) {
    if (full()) send(id);
  }

  // Hands over the parcel in the middle of input `id`, whose next events follow in the next.
  void send(std::uint64_t id) {
    sender_.send();
    sender_.parcel().begin(id, *path_);
  }

  void scan_input(const Job& job) {
    const bool from_stdin = job.item.kind == WalkItem::Kind::kStdin;
    const bool regular = !from_stdin && job.item.regular;
    int fd = platform::kStandardInput;
    std::uint64_t size_at_open = 0;
    if (!from_stdin) {
      // A file found as regular is opened without blocking, in case it was replaced by a FIFO
      // since the walk looked at it; it is checked again before a byte is read.
      const int error =
          job.item.parent != nullptr
              ? platform::open_file_at(*job.item.parent, job.item.name, options_.follow,
                                       job.item.identity, fd, size_at_open)
              : platform::open_file(job.item.path, regular, fd, size_at_open);
      if (error == platform::kReplacedSinceListed) {
        add(job.id, message_event(Kind::kError,
                                  "replaced after it was listed (by a link or another file); "
                                  "not read"));
        return;
      }
      if (error == ENODEV && regular) {
        add(job.id, message_event(Kind::kNote, "skipped: no longer a regular file"));
        return;
      }
      if (error != 0) {
        add(job.id, message_event(Kind::kError, reason(error)));
        return;
      }
      if (!regular) size_at_open = 0;
    }
    // A regular file is read up to the size it had when it was opened: the read that would
    // only confirm its end is not made, so a small file costs one read (a file that grows
    // meanwhile is scanned as it was when opened). A size of 0 says nothing (files of /proc).
    const std::uint64_t known_size = regular ? size_at_open : 0;
    bytes_opened_ += known_size;
    ReadAhead ahead;
#if TOLMARK_HAVE_ARCHIVES
    if (regular && !options_.no_archives) {
      // The first read of the file serves the archive sniff and then the reader: one read
      // where a look at the head and a read would be two calls.
      read_ahead(fd, known_size, ahead);
      if (ahead.size > 0 && scan_if_archive(job, fd, ahead)) {
        platform::close_file(fd);
        return;
      }
    }
#endif
    const bool stream = !regular;
    FileSource file{&ahead, fd, regular, known_size};
    // One reference captured: the function keeps it in place, with no allocation per file.
    const LineReader::Source source = [&file](char* into, std::size_t size) {
      return file.read(into, size);
    };
    // A file of several runs is worth the help of threads that have nothing else to do.
    const bool helped =
        exchange_ != nullptr && regular && known_size / kRunsToHelp >= options_.read_size;
    if (helped && hand_over_) {
      std::exchange(hand_over_, nullptr)();
      send(job.id);  // what came before goes out now, not after this file
    }
    // A helped run stays in the reader's buffer while helpers scan it: no copies.
    reader_.set_runs_kept(helped);
    const ReadResult result =
        scan_text(job, std::string(), stream, helped, [&](const LineReader::RunVisitor& visit) {
          return reader_.read_raw(source, !from_stdin, visit);
        });
    if (helped) {
      reader_.set_read_size(options_.read_size);
      reader_.set_runs_kept(false);
    }
    if (!from_stdin) platform::close_file(fd);

    if (result.status == ReadResult::Status::kError && result.error == ECANCELED &&
        platform::interruption() != 0) {
      // Stopped by the interruption: what was read is scanned, the summary says the rest.
    } else if (result.status == ReadResult::Status::kError) {
      add(job.id, message_event(Kind::kError, "read failed: " + reason(result.error)));
    } else if (regular && result.status == ReadResult::Status::kDone &&
               result.bytes < size_at_open) {
      add(job.id, message_event(Kind::kError, "the file shrank while it was read (" +
                                                  std::to_string(result.bytes) + " of " +
                                                  std::to_string(size_at_open) + " bytes read)"));
    }
    add(job.id, end_event(result, std::string()));
  }

#if TOLMARK_HAVE_ARCHIVES
  // Reads the file's first read_size bytes, and at least the archive sniff's (reads may be
  // short, and a tiny read size is allowed) or the whole file when its `known_size` is less.
  // A failure after some bytes is left for the reader to meet again at its own read.
  void read_ahead(int fd, std::uint64_t known_size, ReadAhead& ahead) {
    const std::size_t capacity = std::max(options_.read_size, archives::kSniffBytes);
    if (!read_ahead_) read_ahead_.reset(new char[capacity]);
    std::size_t filled = 0;
    ahead.error = 0;
    do {
      const long long got =
          platform::read_file_some(fd, read_ahead_.get() + filled, capacity - filled);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 && filled == 0) ahead.error = errno;
      if (got <= 0) break;
      filled += static_cast<std::size_t>(got);
    } while (filled < archives::kSniffBytes && (known_size == 0 || filled < known_size));
    ahead.size = ahead.error != 0 ? -1 : static_cast<long long>(filled);
    ahead.bytes = read_ahead_.get();
    ahead.served = 0;
    ahead.pending = true;
  }
#endif

  static OutputEvent end_event(const ReadResult& result, std::string path) {
    OutputEvent end;
    end.kind = Kind::kEndInput;
    end.binary = result.status == ReadResult::Status::kBinary;
    // An input whose first read failed was not scanned at all (standard input that is a
    // directory, say); one that failed later was scanned as far as it was read.
    end.scanned =
        !end.binary && !(result.status == ReadResult::Status::kError && result.bytes == 0);
    end.bytes = result.bytes;
    end.path = std::move(path);
    return end;
  }

  // Scans one text that `read` hands to the reader: the input itself (`member` empty) or a
  // member of an archive in it, whose path its events carry. With `helped`, runs of whole lines
  // are scanned with the help of idle threads (help_exchange.h): the same findings in the same
  // order; the reader must keep each run in place until the next (LineReader::set_runs_kept).
  ReadResult scan_text(const Job& job, const std::string& member, bool stream, bool helped,
                       const std::function<ReadResult(const LineReader::RunVisitor&)>& read) {
    const std::string& path = member.empty() ? job.item.path : member;
    OutputEvent begin;
    begin.kind = Kind::kBeginInput;
    begin.path = member;
    add(job.id, std::move(begin));
    Suppressor::Input suppression_input(path, job.id);
    std::uint64_t findings_in_run = 0;
    // Findings of check-digit kinds wait in `hold` until the text's end, unless it is a stream.
    ChanceRateHold hold(scanner_, !stream);
    const ChanceRateHold::Emit emit = [&](engines::ScanFinding&& finding) {
      if (!options_.reports(finding.confidence)) return;  // rejected by the hold's verdict
      ++findings_in_run;
      // Findings formatted one after another share one event: one string for many findings.
      OutputEvent* last = sender_.parcel().last();
      if (last != nullptr && last->kind == Kind::kFinding && last->formatted) {
        std::string& text = last->text;
        const std::size_t before = text.size();
        printer_.format_finding(text, path, finding);
        ++last->findings;
        grow(job.id, text.size() - before);
        return;
      }
      OutputEvent event;
      event.kind = Kind::kFinding;
      event.path = member;
      event.formatted = printer_.format_finding(event.text, path, finding);
      if (!event.formatted) {
        event.finding = std::make_unique<engines::ScanFinding>(std::move(finding));
      }
      add(job.id, std::move(event));
    };
    const engines::LineScanner::Visitor on_finding = [&](engines::ScanFinding&& finding) {
      hold.count(finding);
      if (!options_.reports(finding.confidence)) return;
      if (suppressor_ != nullptr) {
        suppressor_->see_finding(suppression_input, finding.line, finding.offset);
        Suppressor::Verdict verdict = suppressor_->admit(suppression_input, finding.rule_set,
                                                         finding.rule, finding.value, finding.line);
        if (!verdict.report) return;
        finding.fingerprint = std::move(verdict.fingerprint);
      }
      hold.offer(std::move(finding), emit);
    };
    // The line feeds of the helped run whose findings may still wait (HelpedRuns::finish): the
    // suppressor closes the run once they are all handed on.
    std::optional<std::uint64_t> unfinished_run;
    const auto finish_helped_run = [&] {
      helped_runs_->finish(on_finding);
      if (unfinished_run && suppressor_ != nullptr) {
        suppressor_->end_run(suppression_input, *unfinished_run);
      }
      unfinished_run.reset();
    };
    const ReadResult result = read([&](const LineRun& run) {
      if (live_ != nullptr) live_->bytes.fetch_add(run.text.size(), std::memory_order_relaxed);
      findings_in_run = 0;
      if (helped) {
        // The previous run's findings that helpers kept come before anything of this one.
        finish_helped_run();
        // While help is at hand, longer runs: fewer hand-overs for the same lines.
        reader_.set_read_size(exchange_->help_available() ? helped_read_size()
                                                          : options_.read_size);
      }
      // Allow markers are read only around findings in a run of whole lines (a helped run's
      // text stays in the reader until its findings are all handed on), and searched in full in
      // a piece of an overlong line (whose markers count for the pieces after it). The scan
      // counts the run's line feeds anyway: the reader takes its count.
      if (run.piece) {
        if (suppressor_ != nullptr)
          suppressor_->see_text(suppression_input, run.text, run.start.line);
        scanner_.scan_line(run.text, run.start.line, run.start.offset, *run.piece, on_finding);
      } else {
        if (suppressor_ != nullptr) {
          suppressor_->see_run(suppression_input, run.text, run.start.line, run.start.offset);
        }
        std::uint64_t line_feeds = 0;
        if (helped) {
          line_feeds = helped_runs_->scan(run.text, run.start, on_finding, /*text_stays=*/true);
          unfinished_run = line_feeds;
        } else {
          line_feeds = scanner_.scan(run.text, run.start, on_finding);
          if (suppressor_ != nullptr) suppressor_->end_run(suppression_input, line_feeds);
        }
        reader_.tell_line_feeds(line_feeds);
      }
      // Counted once a piece: a counter that both workers bump at every finding would bounce
      // between their caches.
      if (live_ != nullptr) live_->findings.fetch_add(findings_in_run, std::memory_order_relaxed);
      if (stream) {  // a flush: streams show findings early
        add(job.id, OutputEvent{});
        send(job.id);
      }
    });
    findings_in_run = 0;
    if (helped) finish_helped_run();
    hold.finish(emit);
    if (live_ != nullptr) live_->findings.fetch_add(findings_in_run, std::memory_order_relaxed);
    return result;
  }

#if TOLMARK_HAVE_ARCHIVES
  // An input whose first bytes are an archive's: each member is scanned as a text of its own
  // (binary members skipped as files are), problems are errors of the member. False when the
  // input is no archive.
  bool scan_if_archive(const Job& job, int fd, const ReadAhead& ahead) {
    const std::string_view head(
        ahead.bytes,
        std::min<std::size_t>(static_cast<std::size_t>(ahead.size), archives::kSniffBytes));
    if (!archives::looks_like_archive(head) || ::lseek(fd, 0, SEEK_SET) != 0) return false;

    class Members final : public archives::Visitor {
     public:
      Members(Worker& worker, const Job& job) : worker_(worker), job_(job) {}
      void member(const std::string& path, const archives::Reader& read) override {
        const ReadResult result =
            worker_.scan_text(job_, path, false, false, [&](const LineReader::RunVisitor& visit) {
              return worker_.reader_.read(read, true, visit);
            });
        worker_.add(job_.id, end_event(result, path));
      }
      void problem(const std::string& path, const std::string& text) override {
        if (platform::interruption() != 0) return;  // the reads were stopped on purpose
        OutputEvent event = message_event(Kind::kError, text);
        event.path = path;
        worker_.add(job_.id, std::move(event));
      }

     private:
      Worker& worker_;
      const Job& job_;
    };
    archives::Source source;
    source.read = [fd](char* into, std::size_t size) {
      return platform::read_file_some(fd, into, size);
    };
    source.seek = [fd](long long offset, int whence) -> long long {
      return ::lseek(fd, offset, whence);
    };
    archives::Limits limits;
    limits.max_depth = options_.max_archive_depth;
    limits.max_bytes = options_.max_archive_bytes;
    Members members(*this, job);
    archives::walk_archive(source, job.item.path, limits, members);
    return true;
  }
#endif

  const ScanOptions& options_;
  const engines::LineScanner& scanner_;
  const Printer& printer_;
  OrderedOutput::Sender sender_;
  LiveCounts* live_;                       // null without a progress line: nothing to count
  Suppressor* suppressor_;                 // may be null
  HelpExchange* exchange_;                 // null with one thread
  std::optional<HelpedRuns> helped_runs_;  // with an exchange
  // Called once when a file is to be scanned with help (set_hand_over).
  std::function<void()> hand_over_;
  LineReader reader_;
  std::unique_ptr<char[]> read_ahead_;  // for read_ahead, made when a file first needs it
  const std::string* path_ = nullptr;   // of the input being scanned
  std::uint64_t bytes_opened_ = 0;
};

std::string plural(std::uint64_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

std::string progress_line(const LiveCounts& live, double seconds) {
  const std::uint64_t bytes = live.bytes.load(std::memory_order_relaxed);
  const double mib = static_cast<double>(bytes) / (1024.0 * 1024.0);
  char text[160];
  std::snprintf(text, sizeof text, "%llu files, %.1f MiB, %.1f MiB/s, %llu findings",
                static_cast<unsigned long long>(live.inputs.load(std::memory_order_relaxed)), mib,
                seconds > 0 ? mib / seconds : 0.0,
                static_cast<unsigned long long>(live.findings.load(std::memory_order_relaxed)));
  return text;
}

}  // namespace

int RunSummary::exit_status() const {
  if (interrupted_by != 0) return 128 + interrupted_by;
  if (!complete()) return 3;
  return output.findings > 0 || databases.findings > 0 ? 1 : 0;
}

std::string summary_line(const RunSummary& summary) {
  const OutputCounts& out = summary.output;
  std::string line = plural(out.findings, "finding", "findings") + " in " +
                     plural(out.inputs_with_findings, "file", "files") + "; " +
                     plural(out.inputs_scanned, "file", "files") + " scanned (" +
                     plural(out.bytes_scanned, "byte", "bytes") + ")";
  line += suppression_summary(summary.suppressed);
  std::vector<std::string> skipped;
  const WalkCounts& walk = summary.walk;
  if (out.binary_files > 0)
    skipped.push_back(plural(out.binary_files, "binary file", "binary files"));
  if (walk.git_directories > 0) {
    skipped.push_back(plural(walk.git_directories, ".git directory", ".git directories"));
  }
  if (walk.symlinks > 0)
    skipped.push_back(plural(walk.symlinks, "symbolic link", "symbolic links"));
  if (walk.loops > 0) skipped.push_back(plural(walk.loops, "link loop", "link loops"));
  if (walk.repeated_directories > 0) {
    skipped.push_back(plural(walk.repeated_directories, "directory", "directories") +
                      " already walked by another path");
  }
  if (walk.special_files > 0) {
    skipped.push_back(plural(walk.special_files, "special file", "special files"));
  }
  if (walk.excluded > 0) skipped.push_back(std::to_string(walk.excluded) + " excluded");
  if (walk.too_large > 0) {
    skipped.push_back(std::to_string(walk.too_large) + " larger than --max-filesize");
  }
  for (std::size_t i = 0; i < skipped.size(); ++i)
    line += (i == 0 ? "; skipped " : ", ") + skipped[i];
  if (out.unreadable > 0) {
    line += "; " + plural(out.unreadable, "input", "inputs") + " could not be read";
  }
  const DatabaseRunCounts& db = summary.databases;
  if (db.databases > 0 || db.unreadable > 0) {
    // With only databases to scan, the files' part says nothing.
    const bool files = out.inputs_scanned > 0 || out.unreadable > 0 || !skipped.empty();
    line = (files ? line + "; " : std::string()) +
           plural(db.verdicts, "column verdict", "column verdicts") + " in " +
           plural(db.tables, "table", "tables") + " of " +
           plural(db.databases, "database", "databases");
    if (db.unreadable > 0) {
      line += "; " + plural(db.unreadable, "database or table", "databases or tables") +
              " could not be read";
    }
  }
  return line;
}

RunSummary run_scan(const ScanOptions& options, const engines::LineScanner& scanner,
                    Printer& printer, Diagnostics& diagnostics, Suppressor* suppressor) {
  std::size_t threads = options.threads;
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());

  OrderedOutput output(printer, diagnostics, kOutputBudget * threads);
  LiveCounts live;
  LiveCounts* const counted = diagnostics.wants_progress() ? &live : nullptr;
  printer.begin_run();

  std::mutex progress_mutex;
  std::condition_variable progress_stop;
  bool done = false;
  std::thread progress;
  if (diagnostics.wants_progress()) {
    progress = std::thread([&] {
      const auto start = std::chrono::steady_clock::now();
      std::unique_lock<std::mutex> lock(progress_mutex);
      while (!progress_stop.wait_for(lock, std::chrono::milliseconds(100), [&] { return done; })) {
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        diagnostics.progress(progress_line(live, elapsed.count()));
      }
    });
  }

  // Sizes are learnt as files are opened (a status call per file fewer).
  Walker walker(options, /*need_sizes=*/false);
  std::uint64_t next_id = 0;
  if (threads == 1) {
    // One worker scans on the walking thread: no hand-over, no wake-up, no lock contended.
    Worker worker(options, scanner, printer, output, counted, suppressor);
    while (platform::interruption() == 0) {
      std::optional<WalkItem> item = walker.next();
      if (!item) break;
      worker.run(Job{next_id++, std::move(*item)});
      worker.send();
    }
  } else {
    // Every thread, the calling one included, walks its next batch itself and scans it.
    // A thread whose walk is over helps the others with their large files until all are over.
    SharedWalk walk(walker);
    HelpExchange exchange(scanner, threads);
    Leftovers leftovers;
    const auto scan_batches = [&] {
      {
        Worker worker(options, scanner, printer, output, counted, suppressor, &exchange);
        Batch batch;
        for (walk.next(batch, 0); !batch.empty(); walk.next(batch, worker.take_bytes_opened())) {
          leftovers.busy();
          std::size_t next = 0;
          // A file scanned with help ends its batch before it is scanned: the rest goes to
          // the idle threads, which no longer wait for this batch and help with the file.
          bool handed_over = false;
          worker.set_hand_over([&] {
            leftovers.give(batch, next);
            handed_over = true;
          });
          while (!handed_over && next < batch.size() && !leftovers.wanted()) {
            worker.run(batch[next++]);
          }
          worker.set_hand_over(nullptr);
          if (!handed_over) {
            if (next < batch.size()) {
              leftovers.give(batch, next);
            } else {
              leftovers.done();
            }
          }
          // Before the next walk: the head may be in this batch.
          worker.send();
        }
        leftovers.idle();
        while (std::optional<Job> job = leftovers.take()) {
          worker.run(*job);
          worker.send();
        }
      }
      exchange.help_until_done();
    };
    std::vector<std::thread> others;
    for (std::size_t i = 1; i < threads; ++i) others.emplace_back(scan_batches);
    scan_batches();
    for (std::thread& thread : others) thread.join();
  }

  if (progress.joinable()) {
    {
      std::lock_guard<std::mutex> lock(progress_mutex);
      done = true;
    }
    progress_stop.notify_all();
    progress.join();
    diagnostics.end_progress();
  }

  RunSummary summary{output.counts(),
                     walker.counts(),
                     suppressor != nullptr ? suppressor->counts() : SuppressionCounts{},
                     {}};
  if (!options.databases.empty() && platform::interruption() == 0) {
    summary.databases = run_databases(options, scanner, printer, diagnostics);
  }
  summary.interrupted_by = platform::interruption();
  if (summary.interrupted_by != 0) {
    const std::string message = std::string("interrupted by ") +
                                platform::interruption_name(summary.interrupted_by) +
                                "; the scan is partial";
    diagnostics.error("", message);
    printer.interrupted(message);
  }
  printer.end_run(summary.complete());
  printer.flush();
  return summary;
}

}  // namespace tolmark::scan
