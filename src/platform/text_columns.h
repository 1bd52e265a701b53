// Help texts for an 80-column console: lines that run past the last column are wrapped at
// blanks, each paragraph or option entry as a whole, under its own indentation. Lines that fit
// stay as they are written.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kanalkit {

// Columns of a console line: one for each character of the UTF-8 text.
std::size_t ColumnsOf(std::string_view utf8);

// The text with no line longer than columns (a word longer than that stays whole). A paragraph
// is a run of lines at the left edge, each but the last longer than 60 columns, none after the
// first starting with a heading word ending in ':' ("Rückgabewert:"); a usage line ("Aufruf:
// ...") stands alone; an entry is a line with the lines below it indented further
// ("  --mem DATEI  ..." and its continuation).
std::string FitColumns(std::string_view text, std::size_t columns = 79);

}  // namespace kanalkit
