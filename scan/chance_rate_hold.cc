// The identifiers rule set's rules are the catalogue's rows in IdentifierKind order
// (identifiers_rule_set), so a finding's rule index is its kind.
#include "scan/chance_rate_hold.h"

#include <algorithm>
#include <utility>

namespace tolmark::scan {

using engines::IdentifierKind;

namespace {

constexpr std::size_t kKinds = static_cast<std::size_t>(IdentifierKind::kDrivingLicence) + 1;
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

}  // namespace

ChanceRateHold::ChanceRateHold(const engines::LineScanner& scanner, bool hold)
    : identifiers_set_(kNone), identifier_rules_(0), hold_(hold) {
  const auto& sets = scanner.sets();
  for (std::size_t i = 0; i < sets.size(); ++i) {
    if (sets[i].name == "identifiers") {
      identifiers_set_ = i;
      identifier_rules_ = std::min(sets[i].rules.size(), kKinds);
    }
  }
}

std::optional<IdentifierKind> ChanceRateHold::checked_kind(
    const engines::ScanFinding& finding) const {
  if (finding.rule_set_index != identifiers_set_ || finding.rule_index >= identifier_rules_) {
    return std::nullopt;
  }
  const auto kind = static_cast<IdentifierKind>(finding.rule_index);
  if (!engines::chance_of_passing(kind)) return std::nullopt;
  return kind;
}

void ChanceRateHold::count(const engines::ScanFinding& finding) {
  if (!hold_) return;
  if (const std::optional<IdentifierKind> kind = checked_kind(finding)) {
    tally_.count(*kind, finding.value);
  }
}

void ChanceRateHold::decide() {
  decided_ = true;
  at_chance_rate_.assign(kKinds, false);
  for (std::size_t k = 0; k < kKinds; ++k) {
    at_chance_rate_[k] = tally_.at_chance_rate(static_cast<IdentifierKind>(k));
  }
}

void ChanceRateHold::judge(engines::ScanFinding& finding) const {
  if (finding.confidence != engines::Confidence::kValidated) return;
  const std::optional<IdentifierKind> kind = checked_kind(finding);
  if (kind && at_chance_rate_[static_cast<std::size_t>(*kind)]) {
    finding.confidence = engines::Confidence::kRejected;
    finding.rejection = engines::Rejection::kChanceRate;
  }
}

void ChanceRateHold::release(const Emit& emit) {
  for (engines::ScanFinding& finding : held_) {
    judge(finding);
    emit(std::move(finding));
  }
  held_.clear();
  held_bytes_ = 0;
}

void ChanceRateHold::offer(engines::ScanFinding&& finding, const Emit& emit) {
  if (!hold_) {
    emit(std::move(finding));
    return;
  }
  if (decided_) {
    judge(finding);
    emit(std::move(finding));
    return;
  }
  if (held_.empty() && !checked_kind(finding)) {
    emit(std::move(finding));
    return;
  }
  held_bytes_ +=
      sizeof finding + finding.value.size() + finding.sample.size() + finding.fingerprint.size();
  held_.push_back(std::move(finding));
  if (held_.size() >= kMaxHeldFindings || held_bytes_ >= kMaxHeldBytes) {
    decide();
    release(emit);
  }
}

void ChanceRateHold::finish(const Emit& emit) {
  if (held_.empty()) return;
  decide();
  release(emit);
}

}  // namespace tolmark::scan
