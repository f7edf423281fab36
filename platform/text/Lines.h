#pragma once
// The one way a text is cut into lines: at each LF; a final LF does not start an empty line, and
// an empty text has none. Carriage returns at a line's end go with the line end (all of them, so
// CR CR LF, as older layout files have, reads like CR LF) unless the caller keeps them. The lines
// are views into `text`. Pure; any thread.
#include <string_view>
#include <vector>

namespace ovp {

enum class CarriageReturns {
    Drop,  // text files written on Windows
    Keep,  // texts whose producer never writes one, where a CR is data
};

std::vector<std::string_view> SplitLines(std::string_view text, CarriageReturns cr = CarriageReturns::Drop);
std::vector<std::u16string_view> SplitLines(std::u16string_view text, CarriageReturns cr = CarriageReturns::Drop);

}  // namespace ovp
