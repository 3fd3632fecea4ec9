#include "host_input.h"

#include <cstdio>

#include "native_frame.h"
#include "page_report.h"

InputEnd ReadReports(const ReadBytes& read, const PublishReply& publish) {
  NativeFrameReader frames;
  char buffer[64 * 1024];
  for (;;) {
    long got = read(buffer, sizeof buffer);
    if (got == 0) return InputEnd::kClosed;
    if (got < 0) return InputEnd::kReadFailed;
    frames.Feed(buffer, static_cast<std::size_t>(got));
    while (std::optional<std::string> message = frames.Next()) {
      std::optional<PageReport> report = ParsePageReport(*message);
      if (!report)
        std::fprintf(stderr,
                     "korvalin-browser-host: a message that is not a page report; the page is "
                     "cleared until the next\n");
      publish(report ? ReplyText(*report) : std::nullopt);
    }
    if (frames.Oversized()) return InputEnd::kOversized;
  }
}
