// The person's copy of an installed sample, made on a first start (or for
// a file the person deleted).
#pragma once

#include <string>

// Copies `sample` to `target` unless something of that name is there by
// then; the copy is written under another name first and linked in place
// only when whole, so that a full disk never leaves half a file that
// Korvalin would read, and a file the person makes meanwhile is never
// replaced. Gives true when the copy was made; false with `error` empty
// when `target` was there already, with `error` when the copy failed.
bool CopySample(const std::string& sample, const std::string& target, std::string* error);
