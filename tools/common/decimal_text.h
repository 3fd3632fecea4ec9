// Whole numbers as the region's inputs write them: decimal digits alone,
// no sign, no blank.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// The value of `text` when it is 1 to `most_digits` (at most 19) decimal
// digits and nothing else.
std::optional<std::uint64_t> ParseDecimal(std::string_view text, std::size_t most_digits);
