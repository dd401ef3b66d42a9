#include "updater/update_output.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

#include <string>

#include "base/write_all.h"

namespace tolmark::updater {
namespace {

void write_whole_line(int fd, std::string_view line) {
  std::string text(line);
  text.push_back('\n');
#if defined(_WIN32)
  // Lines end in "\n" as on POSIX: the C runtime's text mode would write "\r\n".
  static const bool binary_mode = [] {
    ::_setmode(1, _O_BINARY);
    ::_setmode(2, _O_BINARY);
    return true;
  }();
  (void)binary_mode;
#endif
  (void)base::write_all(fd, text);  // the update's lines have nowhere else to go
}

class StandardUpdateOutput final : public UpdateOutput {
 public:
  void out_line(std::string_view line) override { write_whole_line(1, line); }
  void err_line(std::string_view line) override { write_whole_line(2, line); }
};

}  // namespace

std::shared_ptr<UpdateOutput> standard_update_output() {
  return std::make_shared<StandardUpdateOutput>();
}

}  // namespace tolmark::updater
