// The terminal on Linux: colour codes on a terminal, the text in the
// locale's character set.
#include <unistd.h>

#include "codeset_posix.h"
#include "terminal_os.h"

namespace terminal_os {

StreamKind KindOf(std::FILE* stream) {
  const bool terminal = isatty(fileno(stream)) != 0;
  return {terminal, terminal, LocaleCodeset()};
}

void Write(std::FILE* stream, const StreamKind& kind, const std::string& utf8) {
  const std::string text = FromUtf8(utf8, kind.codeset);
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

}  // namespace terminal_os
