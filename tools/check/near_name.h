// A name close to one that was asked for: for "did you mean" when nobody
// offers a name from the browser list but a server offers one like it.
#pragma once

#include <optional>
#include <string>
#include <vector>

// The name of `offered` closest to `name`, when it is close: at most one
// edit (a letter put in, left out, changed, or two swapped) for each five
// characters of the longer, and never more than three, comparing without
// regard to ASCII case as DDE names compare. A name equal to `name` in that
// sense is no suggestion; of equally close ones the first is taken.
std::optional<std::string> NearName(const std::string& name,
                                    const std::vector<std::string>& offered);
