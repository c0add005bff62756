#include "run/screen.h"

#include <unistd.h>

#include <cerrno>
#include <string>

namespace tamor {

void StdoutScreen::Show(std::string_view line) {
  std::string out(line);
  out += '\n';
  std::size_t done = 0;
  while (done < out.size()) {
    ssize_t put = ::write(STDOUT_FILENO, out.data() + done, out.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;  // a console that takes nothing more is not the run's failure
    done += static_cast<std::size_t>(put);
  }
}

}  // namespace tamor
