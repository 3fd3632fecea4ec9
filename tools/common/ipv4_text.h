// IPv4 addresses as people write them in region lists and on command
// lines: the dotted quad.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The address of a dotted quad: four decimal numbers from 0 to 255 joined by
// ".", nothing else. A number with a leading zero ("010") is refused, since
// some tools read it as octal and the writer's meaning is then unsure.
std::optional<std::uint32_t> ParseDottedQuad(std::string_view text);

// "a.b.c.d", most significant octet first, without leading zeros.
std::string DottedQuad(std::uint32_t address);
