// Fills in the parameters of a terminfo string capability: the %-codes of the stack language
// described in terminfo(5), from "%p1%d" to conditionals, variables and printf-style formats.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace jex {

using TerminfoParameters = std::array<int, 9>; // %p1 to %p9

// `cap` with its %-codes carried out; padding ("$<5>") is left as it is. Parameters are
// numbers: %s prints one as %d would and %l takes its length as 0. Variables, dynamic (%Pa) and
// static (%PA) alike, start at 0 in each call. %i counts once, %c of 0 gives 0200, a width or
// precision above 255 counts as 255. A pop from
// an empty stack gives 0; a division by 0 gives 0; a code that is not one of the language's is
// left out.
std::string expand_parameters(std::string_view cap, TerminfoParameters params);

} // namespace jex
