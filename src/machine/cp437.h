// Code page 437: the character set of the PC text screen, and its mapping to Unicode.
#pragma once

#include <cstdint>
#include <string>

namespace qz {

// Unicode character for a code page 437 code. Code 0 maps to U+0000; codes 1..31 and 127 map to
// the symbols the PC draws for them (smiley faces, card suits, arrows, ...); 32..126 are ASCII;
// 128..255 are the accented letters, box-drawing pieces, blocks, Greek letters and maths symbols.
char32_t cp437_to_unicode(uint8_t code);

// Character to show for a code when the screen is rendered as text: codes 0 and 32 both show as
// a space, every other code as cp437_to_unicode().
char32_t cp437_display(uint8_t code);

// Appends the UTF-8 encoding of `c` to `out`. Values that are not Unicode scalar values
// (surrogates, above U+10FFFF) are written as U+FFFD.
void append_utf8(std::string& out, char32_t c);

// Code page 437 code showing `c`, or -1 when there is none. ASCII (U+0000..U+007F) maps to
// itself; the PC symbols of codes 1..31 and 127 map back to those codes; a few look-alike
// characters (Greek beta for sharp s, micro for mu, ...) map to the code that draws them.
int unicode_to_cp437(char32_t c);

}  // namespace qz
