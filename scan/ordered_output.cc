#include "scan/ordered_output.h"

#include <utility>

namespace tolmark::scan {
namespace {

std::size_t size_of(const OutputEvent& event) {
  const std::size_t finding = event.finding == nullptr
                                  ? 0
                                  : sizeof(engines::ScanFinding) + event.finding->sample.size() +
                                        event.finding->value.size();
  return sizeof(OutputEvent) + finding + event.text.size() + event.path.size();
}

}  // namespace

OrderedOutput::OrderedOutput(Printer& printer, Diagnostics& diagnostics, std::size_t budget)
    : printer_(printer), diagnostics_(diagnostics), budget_(budget) {}

void OrderedOutput::open(std::uint64_t id, std::string path) {
  std::lock_guard<std::mutex> lock(mutex_);
  inputs_[id].path = std::move(path);
}

void OrderedOutput::emit(Pending& input, std::string_view input_path, OutputEvent& event) {
  const std::string_view path = event.path.empty() ? input_path : std::string_view(event.path);
  switch (event.kind) {
    case OutputEvent::Kind::kBeginInput:
      printer_.begin_input(path);
      break;
    case OutputEvent::Kind::kFinding:
      counts_.findings += event.formatted ? event.findings : 1;
      if (!input.found) ++counts_.inputs_with_findings;
      input.found = true;
      if (event.formatted) {
        printer_.formatted_finding(event.text);
      } else {
        printer_.finding(path, *event.finding);
      }
      break;
    case OutputEvent::Kind::kEndInput:
      printer_.end_input(path);
      if (event.scanned) ++counts_.inputs_scanned;
      if (event.binary) ++counts_.binary_files;
      counts_.bytes_scanned += event.scanned ? event.bytes : 0;
      break;
    case OutputEvent::Kind::kError:
      ++counts_.unreadable;
      printer_.flush();  // what was found before the error comes first
      diagnostics_.error(path, event.text);
      break;
    case OutputEvent::Kind::kNote:
      diagnostics_.note(path, event.text);
      break;
    case OutputEvent::Kind::kFlush:
      printer_.flush();
      break;
  }
}

void OrderedOutput::deliver(std::uint64_t id, OutputEvent&& event) {
  std::unique_lock<std::mutex> lock(mutex_);
  head_moved_.wait(lock, [&] { return id == head_ || kept_bytes_ < budget_; });
  Pending& input = inputs_[id];
  if (id == head_) {
    emit(input, input.path, event);
    return;
  }
  input.bytes += size_of(event);
  kept_bytes_ += size_of(event);
  input.events.push_back(std::move(event));
}

void OrderedOutput::deliver(std::uint64_t id, std::vector<OutputEvent>& events) {
  if (events.empty()) return;
  std::unique_lock<std::mutex> lock(mutex_);
  head_moved_.wait(lock, [&] { return id == head_ || kept_bytes_ < budget_; });
  Pending& input = inputs_[id];
  if (id == head_) {
    for (OutputEvent& event : events) emit(input, input.path, event);
  } else {
    keep(input, events);
  }
  events.clear();
}

void OrderedOutput::keep(Pending& input, std::vector<OutputEvent>& events) {
  for (OutputEvent& event : events) {
    input.bytes += size_of(event);
    kept_bytes_ += size_of(event);
    input.events.push_back(std::move(event));
  }
}

void OrderedOutput::complete(std::uint64_t id, const std::string& path,
                             std::vector<OutputEvent>& events) {
  std::unique_lock<std::mutex> lock(mutex_);
  head_moved_.wait(lock, [&] { return id == head_ || kept_bytes_ < budget_; });
  if (id == head_) {
    // The head's events go straight out: no entry is kept for it.
    Pending input;
    for (OutputEvent& event : events) emit(input, path, event);
    ++head_;
    advance();
  } else {
    Pending& input = inputs_[id];
    input.path = path;
    input.closed = true;
    keep(input, events);
  }
  events.clear();
}

void OrderedOutput::advance() {
  while (true) {
    auto head = inputs_.find(head_);
    if (head == inputs_.end()) break;
    for (OutputEvent& event : head->second.events) emit(head->second, head->second.path, event);
    head->second.events.clear();
    kept_bytes_ -= head->second.bytes;
    head->second.bytes = 0;
    if (!head->second.closed) break;
    inputs_.erase(head);
    ++head_;
  }
  head_moved_.notify_all();
}

void OrderedOutput::close(std::uint64_t id) {
  std::lock_guard<std::mutex> lock(mutex_);
  inputs_[id].closed = true;
  if (id == head_) advance();
}

std::size_t OrderedOutput::kept_bytes() {
  std::lock_guard<std::mutex> lock(mutex_);
  return kept_bytes_;
}

OutputCounts OrderedOutput::counts() {
  std::lock_guard<std::mutex> lock(mutex_);
  return counts_;
}

}  // namespace tolmark::scan
