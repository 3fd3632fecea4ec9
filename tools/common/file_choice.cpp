#include "file_choice.h"

FileChoice ChooseFile(const FileFacts& facts) {
  const bool own_counts = facts.own != PlaceState::kAbsent && !facts.own_is_sample;
  if (own_counts) return {FileSource::kOwn, false};
  switch (facts.machine) {
    case PlaceState::kReadable:
      return {FileSource::kMachine, false};
    case PlaceState::kUnreadable:
      return {FileSource::kMachineUnreadable, false};
    case PlaceState::kAbsent:
      break;
  }
  // The person's unchanged copy is the sample already.
  if (facts.own != PlaceState::kAbsent) return {FileSource::kSample, false};
  if (facts.sample_readable) return {FileSource::kSample, true};
  return {FileSource::kNone, false};
}
