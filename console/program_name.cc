#include "console/program_name.h"

namespace tolmark::console {

std::string program_name_from(std::string_view first_word) {
#ifdef _WIN32
  const std::size_t slash = first_word.find_last_of("/\\");
#else
  const std::size_t slash = first_word.find_last_of('/');
#endif
  if (slash != std::string_view::npos) first_word.remove_prefix(slash + 1);
  return std::string(first_word);
}

}  // namespace tolmark::console
