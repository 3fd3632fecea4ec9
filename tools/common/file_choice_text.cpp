#include "file_choice_text.h"

namespace {

std::string In(const std::filesystem::path& folder, const std::string& name) {
  return PathText(folder / name);
}

std::string Why(const FilePlaces& places, const ChosenFile& chosen) {
  const std::string& name = chosen.name;
  const FileFacts& facts = chosen.facts;
  switch (chosen.choice.source) {
    case FileSource::kOwn:
      return facts.machine == PlaceState::kAbsent
                 ? "your own"
                 : "your own, which counts before the machine's " + In(places.machine, name);
    case FileSource::kMachine:
      if (facts.own_is_sample)
        return "the machine's: your " + In(places.own, name) +
               " is the unchanged sample, which the machine's file replaces (change yours, and "
               "yours counts)";
      return "the machine's: you have no " + name + " of your own in " + PathText(places.own);
    case FileSource::kSample:
      if (chosen.choice.make_own_from_sample)
        return "the sample " + In(places.sample, name) + ", which " + places.launcher +
               " copies to " + In(places.own, name) + " at Korvalin's next start (the machine " +
               "has none in " + PathText(places.machine) + ")";
      return "the sample, unchanged since it was copied there (the machine has none in " +
             PathText(places.machine) + ")";
    case FileSource::kMachineUnreadable:
    case FileSource::kNone:
      break;
  }
  return StopText(places, chosen);
}

}  // namespace

std::string StopText(const FilePlaces& places, const ChosenFile& chosen) {
  const std::string& name = chosen.name;
  const std::string own = places.own.empty() ? "your folder" : In(places.own, name);
  switch (chosen.choice.source) {
    case FileSource::kMachineUnreadable:
      return "the machine's " + In(places.machine, name) + " cannot be read (" +
             chosen.facts.machine_problem + "), so Korvalin does not start: ask the " +
             "administrator, or put a " + name + " of your own at " + own + ".";
    case FileSource::kNone:
      return "there is no " + name + ": none of yours at " + own + ", none of the machine's in " +
             PathText(places.machine) + ", and the sample " +
             (places.sample.empty() ? std::string("cannot be found")
                                    : In(places.sample, name) + " is missing") +
             ", so Korvalin does not start: install Korvalin again.";
    case FileSource::kOwn:
    case FileSource::kMachine:
    case FileSource::kSample:
      break;
  }
  return {};
}

std::string ChoiceText(const FilePlaces& places, const ChosenFile& chosen) {
  const std::string file = chosen.choice.Stops() ? "none" : PathText(chosen.read_now);
  return chosen.name + ": " + file + "\n  " + Why(places, chosen) + "\n";
}
