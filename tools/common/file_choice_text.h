// Which file Korvalin reads and why, in words: the same lines in
// korvalin-check's report and in korvalin-launch --where.
#pragma once

#include <string>

#include "file_places.h"

// Two lines, each ending in a line end: "NAME: PATH" (the file that holds
// what Korvalin reads: the installed sample while the person's copy is
// still to be made; "NAME: none" when a start stops) and, indented, why.
std::string ChoiceText(const FilePlaces& places, const ChosenFile& chosen);

// What a start that stops at `chosen` says, in one sentence; empty when it
// does not stop.
std::string StopText(const FilePlaces& places, const ChosenFile& chosen);
