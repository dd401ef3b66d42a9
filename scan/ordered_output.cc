#include "scan/ordered_output.h"

#include <cstring>
#include <utility>

namespace tolmark::scan {
namespace {

// What a record of a parcel begins with; its path, then its text follow.
struct RecordHead {
  OutputEvent::Kind kind;
  bool formatted;
  bool scanned;
  bool binary;
  std::uint32_t path_size;
  std::uint64_t text_size;
  std::uint64_t number;  // kFinding: the findings its text holds, or the index of its finding
                         // in findings_ when not formatted; kEndInput: the bytes read
};

}  // namespace

void Parcel::begin(std::uint64_t id, std::string_view path) {
  record();
  Input input;
  input.id = id;
  input.path_at = data_.size();
  input.path_size = path.size();
  data_.append(path);
  input.first = input.end = data_.size();
  inputs_.push_back(input);
}

void Parcel::end() {
  record();
  inputs_.back().ended = true;
}

void Parcel::add(OutputEvent&& event) {
  record();
  // Moved in whole: the staged event's old strings go, freed by this thread, which made them.
  staged_event_ = std::move(event);
  staged_ = true;
}

void Parcel::record() {
  if (!staged_) return;
  staged_ = false;
  OutputEvent& event = staged_event_;
  RecordHead head{event.kind,
                  event.formatted,
                  event.scanned,
                  event.binary,
                  static_cast<std::uint32_t>(event.path.size()),
                  event.text.size(),
                  event.kind == OutputEvent::Kind::kEndInput ? event.bytes : event.findings};
  if (event.finding != nullptr) {
    head.number = findings_.size();
    findings_bytes_ +=
        sizeof(engines::ScanFinding) + event.finding->sample.size() + event.finding->value.size();
    findings_.push_back(std::move(event.finding));
  }
  data_.append(reinterpret_cast<const char*>(&head), sizeof head);
  data_.append(event.path);
  data_.append(event.text);
  inputs_.back().end = data_.size();
  ++records_;
}

std::size_t Parcel::bytes() const {
  return data_.size() + findings_bytes_ +
         (staged_ ? sizeof(RecordHead) + staged_event_.text.size() + staged_event_.path.size() : 0);
}

void Parcel::clear() {
  data_.clear();
  inputs_.clear();
  findings_.clear();
  findings_bytes_ = 0;
  records_ = 0;
  staged_ = false;
}

// An event as a record holds it.
struct OrderedOutput::Event {
  OutputEvent::Kind kind;
  bool formatted;
  bool scanned;
  bool binary;
  std::uint64_t number;
  std::string_view path;
  std::string_view text;
  const engines::ScanFinding* finding;
};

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
  parcel_->record();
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
      kept_bytes_ += parcel->bytes();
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

void OrderedOutput::emit(std::string_view input_path, const Event& event) {
  const std::string_view path = event.path.empty() ? input_path : std::string_view(event.path);
  switch (event.kind) {
    case OutputEvent::Kind::kBeginInput:
      printer_.begin_input(path);
      break;
    case OutputEvent::Kind::kFinding:
      counts_.findings += event.formatted ? event.number : 1;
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
      counts_.bytes_scanned += event.scanned ? event.number : 0;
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
  const std::string_view data = parcel->data_;
  for (const Parcel::Input& input : parcel->inputs_) {
    const std::string_view path = data.substr(input.path_at, input.path_size);
    for (std::size_t at = input.first; at < input.end;) {
      RecordHead head;
      std::memcpy(&head, data.data() + at, sizeof head);
      at += sizeof head;
      Event event{head.kind,
                  head.formatted,
                  head.scanned,
                  head.binary,
                  head.number,
                  data.substr(at, head.path_size),
                  data.substr(at + head.path_size, head.text_size),
                  nullptr};
      at += head.path_size + head.text_size;
      if (head.kind == OutputEvent::Kind::kFinding && !head.formatted) {
        event.finding = parcel->findings_[head.number].get();
      }
      emit(path, event);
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
    kept_bytes_ -= next->second->bytes();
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
