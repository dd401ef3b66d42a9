// Counts, for the identifier kinds whose check random values pass at a known rate, how many
// values of the kind's shape were seen together (in one file, one archive member) and how many
// of them pass the kind's own check, so that passes_at_chance_rate can tell a run of numbers of
// another kind from real identifiers.
//
// A value is counted under every kind whose shape it has, not only the kind it was reported as:
// a 16-digit number is a Virtual ID candidate and a card candidate whichever the catalogue kept,
// so a hundred random 16-digit numbers, ninety of them reported as cards that fail Luhn and ten
// as Virtual IDs that pass Verhoeff, count as a hundred Virtual ID candidates of which ten pass.
// Whether a value passes is its kind's own check, whatever its context says (a timestamp that
// passes Verhoeff counts as a pass).
//
// Thread-safety: a plain value, used by one thread.
#ifndef TOLMARK_ENGINES_CHANCE_RATE_TALLY_H_
#define TOLMARK_ENGINES_CHANCE_RATE_TALLY_H_

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "engines/identifier_catalogue.h"

namespace tolmark::engines {

// How often an arbitrary value of the kind's shape passes its check: one in ten for Verhoeff
// (Aadhaar, Virtual ID) and Luhn (cards), ten holder-type letters of 26 for PAN, one check
// character in 36 for GSTIN; nullopt for the other kinds.
std::optional<double> chance_of_passing(IdentifierKind kind);

class ChanceRateTally {
 public:
  // Counts a finding of `kind` whose matched value is `value`. Values of kinds without a
  // chance rate are not counted.
  void count(IdentifierKind kind, std::string_view value);

  // True when the values counted under `kind` pass at chance rate (passes_at_chance_rate).
  bool at_chance_rate(IdentifierKind kind) const;

  std::size_t candidates(IdentifierKind kind) const { return counts_[index(kind)].candidates; }
  std::size_t passed(IdentifierKind kind) const { return counts_[index(kind)].passed; }

 private:
  struct Counts {
    std::size_t candidates = 0;
    std::size_t passed = 0;
  };
  static constexpr std::size_t kKinds =
      static_cast<std::size_t>(IdentifierKind::kDrivingLicence) + 1;
  static std::size_t index(IdentifierKind kind) { return static_cast<std::size_t>(kind); }
  void add(IdentifierKind kind, bool passed);

  std::array<Counts, kKinds> counts_{};
};

}  // namespace tolmark::engines

#endif  // TOLMARK_ENGINES_CHANCE_RATE_TALLY_H_
