#include "console/suggestions.h"

#include <algorithm>
#include <utility>

#include "console/jaro.h"

namespace tolmark::console {

std::vector<std::string> similar_names(std::string_view typed,
                                       std::span<const std::string_view> candidates) {
  std::vector<std::pair<double, std::string_view>> scored;
  for (std::string_view candidate : candidates) {
    const double similarity = jaro_similarity(typed, candidate);
    if (similarity > kSuggestionThreshold) scored.emplace_back(similarity, candidate);
  }
  std::stable_sort(scored.begin(), scored.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> names;
  for (const auto& [similarity, name] : scored) names.emplace_back(name);
  return names;
}

}  // namespace tolmark::console
