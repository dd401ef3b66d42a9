// The shapes a number value is counted under: 12 digits an Aadhaar candidate, 16 a Virtual ID
// candidate, 13 to 19 a card candidate (the lengths of the catalogue's patterns), digits of any
// script read by value. PAN and GSTIN values are counted under their own kind.
#include "engines/chance_rate_tally.h"

#include <algorithm>
#include <string>

#include "engines/check_digit_rate.h"
#include "engines/identifier_checks.h"

namespace tolmark::engines {

std::optional<double> chance_of_passing(IdentifierKind kind) {
  switch (kind) {
    case IdentifierKind::kAadhaar:
    case IdentifierKind::kAadhaarVirtualId:
    case IdentifierKind::kPaymentCard:
      return 0.1;
    case IdentifierKind::kPan:
      return 10.0 / 26.0;
    case IdentifierKind::kGstin:
      return 1.0 / 36.0;
    default:
      return std::nullopt;
  }
}

void ChanceRateTally::add(IdentifierKind kind, bool passed) {
  Counts& counts = counts_[index(kind)];
  ++counts.candidates;
  if (passed) ++counts.passed;
}

void ChanceRateTally::count(IdentifierKind kind, std::string_view value) {
  switch (kind) {
    case IdentifierKind::kAadhaar:
    case IdentifierKind::kAadhaarVirtualId:
    case IdentifierKind::kPaymentCard: {
      const std::string digits = without_separators(value);
      if (digits.empty() ||
          !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return;
      }
      if (digits.size() == 12) add(IdentifierKind::kAadhaar, aadhaar_number_valid(digits));
      if (digits.size() == 16) {
        add(IdentifierKind::kAadhaarVirtualId, aadhaar_virtual_id_valid(digits));
      }
      if (digits.size() >= 13 && digits.size() <= 19) {
        add(IdentifierKind::kPaymentCard, payment_card_valid(digits));
      }
      return;
    }
    case IdentifierKind::kPan:
      add(kind, pan_valid(value));
      return;
    case IdentifierKind::kGstin:
      add(kind, gstin_valid(value));
      return;
    default:
      return;
  }
}

bool ChanceRateTally::at_chance_rate(IdentifierKind kind) const {
  const std::optional<double> chance = chance_of_passing(kind);
  if (!chance) return false;
  const Counts& counts = counts_[index(kind)];
  return passes_at_chance_rate(counts.candidates, counts.passed, *chance);
}

}  // namespace tolmark::engines
