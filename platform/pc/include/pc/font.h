#pragma once
// The 8 x 8 character font of the emulated PC's ROM, our own design, in the
// PC's code page 437 order: printable ASCII, the German umlauts and ß, µ,
// « and », the shades ░ ▒ ▓, the full block █ and the single-line box
// drawing characters. Other codes are blank.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace pixtra::pc {

// Eight rows per character, bit 7 the leftmost pixel, bit value 1 ink.
using Glyph = std::array<uint8_t, 8>;
const std::array<Glyph, 256>& RomFont();

// UTF-8 text in code page 437 (for the texts of the German screens);
// characters the code page lacks become '?'.
std::string ToCodePage437(std::string_view utf8);
// The other way, for text the host shows (console output).
std::string FromCodePage437(std::string_view cp437);

}  // namespace pixtra::pc
