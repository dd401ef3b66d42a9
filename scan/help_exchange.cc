#include "scan/help_exchange.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "base/line_feeds.h"

namespace tolmark::scan {
namespace {

// Returns once `done()` holds or kSpinMicroseconds have passed, without sleeping.
template <typename Done>
void spin_until(Done done) {
  const auto until =
      std::chrono::steady_clock::now() + std::chrono::microseconds(kSpinMicroseconds);
  while (!done()) {
#if defined(__x86_64__) || defined(__i386__)
    for (int i = 0; i < 32; ++i) __builtin_ia32_pause();  // lets the other hyperthread run
#endif
    if (std::chrono::steady_clock::now() >= until) return;
    std::this_thread::yield();  // a thread that has work on this processor goes first
  }
}

}  // namespace

std::vector<std::size_t> part_ends(std::string_view text, std::size_t parts) {
  std::vector<std::size_t> ends;
  std::size_t begin = 0;
  for (std::size_t i = 1; i < parts; ++i) {
    const std::size_t target = text.size() / parts * i + text.size() % parts * i / parts;
    if (target <= begin) continue;  // a long line took the previous part past this target
    // A line feed just before the target ends the part exactly there.
    const std::size_t line_feed = text.find('\n', target - 1);
    if (line_feed == std::string_view::npos || line_feed + 1 >= text.size()) break;
    begin = line_feed + 1;
    ends.push_back(begin);
  }
  ends.push_back(text.size());
  return ends;
}

HelpExchange::HelpExchange(const engines::LineScanner& scanner, std::size_t workers)
    : scanner_(scanner), walking_(workers) {}

void HelpExchange::help_until_done() {
  std::string copy;  // of the part being scanned
  std::unique_lock<std::mutex> lock(mutex_);
  --walking_;
  waiting_.fetch_add(1, std::memory_order_relaxed);
  if (walking_ == 0) {
    opened_.fetch_add(1, std::memory_order_relaxed);  // the helpers watching it leave now
    work_.notify_all();
  }
  while (true) {
    Request* request = next_open();
    if (request == nullptr && walking_ > 0) {
      const std::uint64_t seen = opened_.load(std::memory_order_relaxed);
      lock.unlock();
      spin_until([&] { return opened_.load(std::memory_order_relaxed) != seen; });
      lock.lock();
      ++sleeping_;
      work_.wait(lock, [&] {
        request = next_open();
        return request != nullptr || walking_ == 0;
      });
      --sleeping_;
    }
    if (request == nullptr) break;  // every walk is over: no worker will ask again
    const std::size_t index = --request->back;
    if (request->front == request->back) close(request);
    ++request->scanning;
    Part& part = request->parts[index];
    std::string_view text = part.text;
    if (!part.copied) {
      // Copied first: the worker's caller may change its text once no copy is under way.
      ++request->copying;
      lock.unlock();
      copy.assign(text);
      text = copy;
      // Counted now, not after the scan: the worker numbers its next run's lines from the run's
      // line feeds as soon as the copies are made.
      part.line_feeds = base::count_line_feeds(text);
      lock.lock();
      --request->copying;
      request->progress.notify_one();
    }
    lock.unlock();

    scanner_.scan(
        text, engines::TextPosition{0, part.offset},
        [&part](engines::ScanFinding&& finding) { part.findings.push_back(std::move(finding)); });

    lock.lock();
    --request->scanning;
    // Notified under the lock: the worker cannot see the count fall and leave before.
    request->progress.notify_one();
  }
  waiting_.fetch_sub(1, std::memory_order_relaxed);
}

bool HelpExchange::parts_waiting() {
  std::lock_guard<std::mutex> lock(mutex_);
  return next_open() != nullptr;
}

HelpExchange::Request* HelpExchange::next_open() const {
  for (Request* request : open_) {
    if (request->front < request->back) return request;
  }
  return nullptr;
}

void HelpExchange::close(Request* request) {
  open_.erase(std::remove(open_.begin(), open_.end(), request), open_.end());
}

HelpedRuns::HelpedRuns(HelpExchange& exchange) : exchange_(exchange) {}

HelpedRuns::~HelpedRuns() {
  std::unique_lock<std::mutex> lock(exchange_.mutex_);
  close_and_wait(lock);
}

std::uint64_t HelpedRuns::scan(std::string_view text, engines::TextPosition start,
                               const engines::LineScanner::Visitor& visit, bool text_stays) {
  finish(visit);
  const engines::LineScanner& scanner = exchange_.scanner_;
  const std::size_t parts = std::min(kPartsPerRun, text.size() / kMinPartBytes);
  if (!exchange_.help_available() || parts < 2) return scanner.scan(text, start, visit);
  const std::vector<std::size_t> ends = part_ends(text, parts);
  if (ends.size() < 2) return scanner.scan(text, start, visit);
  // No helper holds the request now (finish() waited for them): it is set up without the lock.
  request_.parts.resize(ends.size());
  for (std::size_t i = 0, begin = 0; i < ends.size(); begin = ends[i++]) {
    HelpExchange::Part& part = request_.parts[i];
    part.text = text.substr(begin, ends[i] - begin);
    part.offset = start.offset + begin;
    part.findings.clear();
    part.line_feeds = 0;
    part.copied = text_stays;  // nothing to copy
  }
  request_.front = 0;
  request_.back = request_.parts.size();
  request_.scanning = 0;
  request_.copying = 0;
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(exchange_.mutex_);
    exchange_.open_.push_back(&request_);
    exchange_.opened_.fetch_add(1, std::memory_order_relaxed);
    wake = exchange_.sleeping_ > 0;  // the others are watching opened_
  }
  if (wake) exchange_.work_.notify_all();

  std::uint64_t line = start.line;
  std::unique_lock<std::mutex> lock(exchange_.mutex_);
  scan_from_front(lock, reserve_, line, visit);
  pending_ = true;
  pending_line_ = line;
  if (text_stays) {
    // The parts left are scanned where they lie; their line feeds are counted here, while the
    // helpers scan them (no helper writes a count of a part it need not copy).
    const std::size_t left = request_.front;
    lock.unlock();
    std::uint64_t line_feeds = line - start.line;
    for (std::size_t i = left; i < request_.parts.size(); ++i) {
      request_.parts[i].line_feeds = base::count_line_feeds(request_.parts[i].text);
      line_feeds += request_.parts[i].line_feeds;
    }
    return line_feeds;
  }
  // `text` may change once this returns: the parts no one took are copied here, and the
  // copies helpers are making of the parts they took are waited for. Whoever copies a part
  // counts its line feeds.
  if (request_.front < request_.back) copy_untaken();
  wait_for(lock, request_.copying);
  std::uint64_t line_feeds = line - start.line;
  for (std::size_t i = request_.front; i < request_.parts.size(); ++i) {
    line_feeds += request_.parts[i].line_feeds;
  }
  return line_feeds;
}

void HelpedRuns::finish(const engines::LineScanner::Visitor& visit) {
  if (!pending_) return;
  pending_ = false;
  std::uint64_t line = pending_line_;
  std::unique_lock<std::mutex> lock(exchange_.mutex_);
  const bool helpers_done = request_.front == request_.back && request_.scanning == 0;
  const bool took_some = scan_from_front(lock, 0, line, visit);
  close_and_wait(lock);
  lock.unlock();
  // Parts no one began: the helpers had too much; helpers done: they may have had too little.
  if (took_some && reserve_ > 0) {
    --reserve_;
  } else if (helpers_done && reserve_ + 1 < kPartsPerRun) {
    ++reserve_;
  }
  for (std::size_t i = request_.front; i < request_.parts.size(); ++i) {
    HelpExchange::Part& part = request_.parts[i];
    for (engines::ScanFinding& finding : part.findings) {
      finding.line += line;
      visit(std::move(finding));
    }
    line += part.line_feeds;
  }
}

bool HelpedRuns::scan_from_front(std::unique_lock<std::mutex>& lock, std::size_t leave,
                                 std::uint64_t& line, const engines::LineScanner::Visitor& visit) {
  const engines::LineScanner& scanner = exchange_.scanner_;
  bool took_some = false;
  while (request_.back - request_.front > leave) {
    const std::size_t index = request_.front++;
    if (request_.front == request_.back) exchange_.close(&request_);
    lock.unlock();
    const std::string_view part = request_.parts[index].text;
    line += scanner.scan(part, engines::TextPosition{line, request_.parts[index].offset}, visit);
    took_some = true;
    lock.lock();
  }
  return took_some;
}

void HelpedRuns::copy_untaken() {
  std::vector<HelpExchange::Part>& parts = request_.parts;
  const char* const first = parts[request_.front].text.data();
  const std::string_view last = parts[request_.back - 1].text;
  copies_.assign(first, last.data() + last.size());
  for (std::size_t i = request_.front; i < request_.back; ++i) {
    parts[i].text =
        std::string_view(copies_.data() + (parts[i].text.data() - first), parts[i].text.size());
    parts[i].copied = true;
    parts[i].line_feeds = base::count_line_feeds(parts[i].text);
  }
}

void HelpedRuns::close_and_wait(std::unique_lock<std::mutex>& lock) {
  exchange_.close(&request_);
  wait_for(lock, request_.scanning);
}

void HelpedRuns::wait_for(std::unique_lock<std::mutex>& lock, std::atomic<std::size_t>& count) {
  if (count.load(std::memory_order_relaxed) == 0) return;
  lock.unlock();
  spin_until([&] { return count.load(std::memory_order_relaxed) == 0; });
  lock.lock();
  request_.progress.wait(lock, [&] { return count.load(std::memory_order_relaxed) == 0; });
}

}  // namespace tolmark::scan
