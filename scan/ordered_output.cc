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

void OutputEvent::reset(Kind new_kind) {
  kind = new_kind;
  finding.reset();
  text.clear();
  formatted = false;
  findings = 1;
  scanned = false;
  binary = false;
  bytes = 0;
  path.clear();
}

void Parcel::begin(std::uint64_t id, std::string_view path) {
  if (paths_.size() == inputs_.size()) paths_.emplace_back();
  paths_[inputs_.size()].assign(path);
  inputs_.push_back(Input{id, used_, used_, false});
  bytes_ += path.size();
}

void Parcel::end() { inputs_.back().ended = true; }

OutputEvent& Parcel::add(OutputEvent::Kind kind) {
  if (used_ == events_.size()) events_.emplace_back();
  OutputEvent& event = events_[used_++];
  event.reset(kind);
  inputs_.back().end_event = used_;
  bytes_ += sizeof(OutputEvent);
  return event;
}

void Parcel::add(OutputEvent&& event) {
  // Moved in whole: the slot's old strings go, freed by this thread, which made them.
  if (used_ == events_.size()) events_.emplace_back();
  bytes_ += size_of(event);
  events_[used_++] = std::move(event);
  inputs_.back().end_event = used_;
}

OutputEvent* Parcel::last() {
  const Input& input = inputs_.back();
  return input.end_event > input.first_event ? &events_[input.end_event - 1] : nullptr;
}

void Parcel::clear() {
  used_ = 0;
  inputs_.clear();
  bytes_ = 0;
}

OrderedOutput::OrderedOutput(Printer& printer, Diagnostics& diagnostics, std::size_t budget)
    : printer_(printer), diagnostics_(diagnostics), budget_(budget) {}

OrderedOutput::Sender::Sender(OrderedOutput& output) : output_(output) {
  std::lock_guard<std::mutex> lock(output.mutex_);
  index_ = output.returned_.size();
  output.returned_.emplace_back();
  parcel_ = std::make_unique<Parcel>();
  parcel_->sender_ = index_;
}

OrderedOutput::Sender::~Sender() { send(); }

void OrderedOutput::Sender::send() {
  if (parcel_->empty()) return;
  parcel_ = output_.take(std::move(parcel_), spare_);
}

std::unique_ptr<Parcel> OrderedOutput::take(std::unique_ptr<Parcel> parcel,
                                            std::vector<std::unique_ptr<Parcel>>& spare) {
  const std::uint64_t first = parcel->inputs_.front().id;
  const std::size_t sender = parcel->sender_;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    head_moved_.wait(lock, [&] { return first == head_ || kept_bytes_ < budget_; });
    if (first == head_) {
      print(std::move(parcel));
      advance();
    } else {
      kept_bytes_ += parcel->bytes_;
      kept_.emplace(first, std::move(parcel));
    }
    std::vector<std::unique_ptr<Parcel>>& returned = returned_[sender];
    for (std::unique_ptr<Parcel>& back : returned) spare.push_back(std::move(back));
    returned.clear();
  }
  if (spare.empty()) {
    auto fresh = std::make_unique<Parcel>();
    fresh->sender_ = sender;
    return fresh;
  }
  std::unique_ptr<Parcel> next = std::move(spare.back());
  spare.pop_back();
  next->clear();
  return next;
}

void OrderedOutput::emit(std::string_view input_path, OutputEvent& event) {
  const std::string_view path = event.path.empty() ? input_path : std::string_view(event.path);
  switch (event.kind) {
    case OutputEvent::Kind::kBeginInput:
      printer_.begin_input(path);
      break;
    case OutputEvent::Kind::kFinding:
      counts_.findings += event.formatted ? event.findings : 1;
      if (!head_found_) ++counts_.inputs_with_findings;
      head_found_ = true;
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

void OrderedOutput::print(std::unique_ptr<Parcel> parcel) {
  // A parcel's inputs are consecutive and its first is the head, so each of them is the head
  // in turn.
  for (std::size_t i = 0; i < parcel->inputs_.size(); ++i) {
    const Parcel::Input& input = parcel->inputs_[i];
    for (std::size_t e = input.first_event; e < input.end_event; ++e) {
      emit(parcel->paths_[i], parcel->events_[e]);
    }
    if (input.ended) {
      ++head_;
      head_found_ = false;
    }
  }
  returned_[parcel->sender_].push_back(std::move(parcel));
}

void OrderedOutput::advance() {
  for (auto next = kept_.lower_bound(head_); next != kept_.end() && next->first == head_;
       next = kept_.lower_bound(head_)) {
    kept_bytes_ -= next->second->bytes_;
    std::unique_ptr<Parcel> parcel = std::move(next->second);
    kept_.erase(next);
    print(std::move(parcel));
  }
  head_moved_.notify_all();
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
