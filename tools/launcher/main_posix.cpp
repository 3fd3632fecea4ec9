// korvalin-launch: what the menu entry and the login entry start. Korvalin
// reads its two files from its current folder and takes no options, so
// everything about where the files come from is this program's: it picks
// each file by the rule of file_choice.h, makes the person's copy of a
// sample where that is the one, gives Korvalin a folder whose two names
// lead to the chosen files, and becomes Korvalin there. A person started
// from the menu has no terminal: what they must know also goes to the
// desktop's notification service.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "autostart.h"
#include "desktop_notice.h"
#include "file_choice_text.h"
#include "file_places.h"
#include "flag_answer.h"
#include "launch_notices.h"
#include "launch_options.h"
#include "platform/forms/forms_platform.h"
#include "sample_copy.h"
#include "start_folder.h"
#include "x11_desktop.h"

namespace fs = std::filesystem;

namespace {

// A bad command line is 2, as for every tool (flag_answer.h).
enum ExitCode { kStarted = 0, kStopped = 1 };

constexpr char kProgram[] = "korvalin-launch";
const ToolNames kTools = {"korvalin-check", "korvalin-region"};

void Say(const std::string& line) { std::fprintf(stderr, "%s: %s\n", kProgram, line.c_str()); }

// A start ends here: the terminal's line, and the same for the desktop.
int Stop(const std::string& why) {
  Say(why);
  ShowDesktopNotice(StopNotice(why), true);
  return kStopped;
}

fs::path AutostartEntry(const FilePlaces& places) {
  // The person's folder is CONFIG/korvalin: the entry is CONFIG/autostart.
  return places.own.parent_path() / "autostart" / "korvalin.desktop";
}

int Autostart(const FilePlaces& places, bool on) {
  const fs::path entry = AutostartEntry(places);
  std::string error;
  if (on) {
    const fs::path launcher = ThisProgram();
    const fs::path menu_entry = (launcher.parent_path() / KORVALIN_DATA_FROM_BIN /
                                 KORVALIN_DESKTOP_SUBDIR / "korvalin.desktop")
                                    .lexically_normal();
    if (!TurnAutostartOn(menu_entry, launcher, entry, &error)) {
      Say(error);
      return kStopped;
    }
    std::printf("%s: Korvalin starts at login (%s)\n", kProgram, entry.c_str());
    return kStarted;
  }
  if (!TurnAutostartOff(entry, &error)) {
    Say(error);
    return kStopped;
  }
  std::printf("%s: Korvalin no longer starts at login\n", kProgram);
  return kStarted;
}

int Where(const FilePlaces& places) {
  const ChosenFile range = ChooseFileIn(places, "Korvalin.txt");
  const ChosenFile list = ChooseFileIn(places, "browsers.txt");
  std::fputs((ChoiceText(places, range) + ChoiceText(places, list)).c_str(), stdout);
  if (range.choice.Stops() || list.choice.Stops()) return kStopped;
  std::printf("Korvalin runs in %s, where each of the two names is a link to its file.\n",
              StartFolder::Where().c_str());
  return kStarted;
}

// The window's desktop must be there before anything is made for it.
std::string DesktopProblem() {
  if (!RunsOnX11(std::getenv("QT_QPA_PLATFORM")) || X11DisplayReachable()) return {};
  std::string line = NoX11DisplayMessage(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"));
  const std::string own_name = "korvalin: ";
  return line.rfind(own_name, 0) == 0 ? line.substr(own_name.size()) : line;
}

int Start(const FilePlaces& places) {
  ChosenFile files[] = {ChooseFileIn(places, "Korvalin.txt"), ChooseFileIn(places, "browsers.txt")};
  for (const ChosenFile& file : files)
    if (file.choice.Stops()) return Stop(StopText(places, file));
  if (std::string problem = DesktopProblem(); !problem.empty()) return Stop(problem);

  StartFolder folder;
  std::string error;
  if (!folder.Open(&error)) return Stop(error);
  const pid_t running =
      folder.Claim(DesktopKey(std::getenv("QT_QPA_PLATFORM"), std::getenv("DISPLAY"),
                              std::getenv("WAYLAND_DISPLAY")),
                   &error);
  if (running == -2) return Stop(error);
  if (running != 0) {
    const Notice notice = SecondStartNotice(running > 0 && BringToFront(running));
    Say(notice.body);
    ShowDesktopNotice(notice, false);
    return kStarted;
  }

  bool made[2] = {false, false};
  for (int i = 0; i < 2; ++i) {
    const ChosenFile& file = files[i];
    if (!file.choice.make_own_from_sample) continue;
    std::error_code ignored;
    fs::create_directories(places.own, ignored);
    made[i] = CopySample(file.read_now, file.path, &error);
    if (!error.empty()) return Stop(error);
    if (made[i]) Say("made " + PathText(file.path));
  }
  for (const ChosenFile& file : files)
    if (!folder.Link(file.name, file.path, &error)) return Stop(error);
  if (made[0] || made[1]) {
    const Notice notice = FirstStartNotice(PathText(places.own), made[0], made[1], kTools);
    Say(notice.body);
    ShowDesktopNotice(notice, false);
  }
  if (!folder.Enter(&error)) return Stop(error);
  const std::string korvalin = PathText(ThisProgram().parent_path() / "korvalin");
  execl(korvalin.c_str(), korvalin.c_str(), static_cast<char*>(nullptr));
  return Stop(std::string("cannot start ") + korvalin + ": " + std::strerror(errno));
}

}  // namespace

int main(int argc, char** argv) {
  const flags::CommandLine<LaunchOptions> line =
      ParseLaunchOptions(flags::Arguments(argc, argv), true);
  if (const std::optional<int> answered = flags::Respond(kProgram, line, LaunchUsage(true)))
    return *answered;
  const LaunchOptions& options = line.options;
  const FilePlaces places = ThisSystemsPlaces();
  if (places.own.empty())
    return Stop("HOME is not set: korvalin-launch cannot find the person's folders");
  switch (options.mode) {
    case LaunchOptions::Mode::kAutostartOn:
    case LaunchOptions::Mode::kAutostartOff:
      return Autostart(places, options.mode == LaunchOptions::Mode::kAutostartOn);
    case LaunchOptions::Mode::kWhere:
      return Where(places);
    default:
      return Start(places);
  }
}
