#include "host_input.h"

#include <cstdio>

#include "native_frame.h"

InputEnd ReadReports(const ReadBytes& read, const PublishReply& publish, const NoteDropped& dropped,
                     const NoteFocus& focus, const SystemProxyProbe& system_proxy) {
  NativeFrameReader frames;
  AddressChooser chooser(system_proxy);
  char buffer[64 * 1024];
  for (;;) {
    long got = read(buffer, sizeof buffer);
    if (got == 0) return InputEnd::kClosed;
    if (got < 0) return InputEnd::kReadFailed;
    frames.Feed(buffer, static_cast<std::size_t>(got));
    for (;;) {
      std::optional<std::string> message = frames.Next();
      // An oversized frame is a page report too long to hold: like any
      // report the host cannot read, it clears the page.
      if (!message && !frames.TakeSkipped()) break;
      std::optional<PageReport> report = message ? ParsePageReport(*message) : std::nullopt;
      if (!report && dropped) dropped();
      if (report && report->focused_at != 0 && focus) focus(report->focused_at);
      publish(report ? AnswersFor(*report, chooser) : std::nullopt);
    }
  }
}

int ExitCodeFor(InputEnd end, const std::string& read_failure) {
  switch (end) {
    case InputEnd::kClosed:
      return 0;
    case InputEnd::kReadFailed:
      std::fprintf(stderr, "korvalin-browser-host: reading stdin failed: %s\n",
                   read_failure.c_str());
      return 1;
  }
  return 1;
}
