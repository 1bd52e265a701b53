#include "platform/text_columns.h"

#include <vector>

#include "text/utf8.h"

namespace kanalkit {

namespace {

// Lines shorter than this end a paragraph: an author's line break, not a wrap.
constexpr std::size_t ParagraphLine = 60;
constexpr std::string_view UsageWord = "Aufruf: ";

std::size_t IndentOf(std::string_view line) {
  const std::size_t first = line.find_first_not_of(' ');
  return first == std::string_view::npos ? line.size() : first;
}

bool Blank(std::string_view line) { return line.find_first_not_of(' ') == std::string_view::npos; }

// "Aufruf:", "Befehle:", "Rückgabewert:" start a block of their own.
bool StartsWithHeading(std::string_view line) {
  const std::size_t end = line.find(' ');
  const std::string_view word = line.substr(0, end);
  return !word.empty() && word.back() == ':';
}

// Where the text of a line continues when it is wrapped: under the description of an option
// entry ("  --radio DATEI  die ...", "  --mem DATEI die ..."), under "Aufruf:" for a usage
// line, else under the line's own text.
std::size_t HangOf(std::string_view line) {
  const std::size_t indent = IndentOf(line);
  if (line.substr(0, UsageWord.size()) == UsageWord) return UsageWord.size();
  if (indent == 0) return 0;
  const std::size_t gap = line.find("  ", indent);
  if (gap != std::string_view::npos) {
    const std::size_t text = line.find_first_not_of(' ', gap);
    if (text != std::string_view::npos) return text;
  }
  if (line[indent] != '-') return indent;
  // An option and its value in capitals, one blank, then the description.
  const std::size_t optionEnd = line.find(' ', indent);
  if (optionEnd == std::string_view::npos) return indent;
  const std::size_t valueEnd = std::min(line.find(' ', optionEnd + 1), line.size());
  const std::string_view value = line.substr(optionEnd + 1, valueEnd - optionEnd - 1);
  const bool capitals =
      !value.empty() && value.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ_.") == value.npos;
  return std::min((capitals ? valueEnd : optionEnd) + 1, line.size());
}

// Where the first line's words start being wrapped: a usage line keeps the program and
// command ("Aufruf: kanalkit-table check TABELLE") before its first option in brackets.
std::size_t PrefixOf(std::string_view line, std::size_t hang) {
  if (line.substr(0, UsageWord.size()) != UsageWord) return std::min(hang, line.size());
  const std::size_t bracket = line.find(" [");
  return bracket == std::string_view::npos ? line.size() : bracket + 1;
}

// The words of the lines after the prefix of the first, wrapped under hang.
void Reflow(const std::vector<std::string_view>& block, std::size_t prefixLength, std::size_t hang,
            std::size_t columns, std::string& out) {
  std::string line(block.front().substr(0, prefixLength));
  std::size_t lineColumns = ColumnsOf(line);
  bool empty = true;  // no word on this line yet
  // A prefix with text of its own ("Aufruf: programm") may stand alone on its line.
  bool breakAfterPrefix = !Blank(line);
  auto add = [&](std::string_view word) {
    const std::size_t wordColumns = ColumnsOf(word);
    const bool full = lineColumns + (empty ? 0 : 1) + wordColumns > columns;
    if (full && (!empty || breakAfterPrefix)) {
      // The prefix's own blanks are no longer needed at the line's end.
      while (!line.empty() && line.back() == ' ') line.pop_back();
      out += line + "\n";
      line.assign(hang, ' ');
      lineColumns = hang;
      empty = true;
    }
    if (!empty) {
      line += ' ';
      ++lineColumns;
    }
    line += word;
    lineColumns += wordColumns;
    empty = false;
    breakAfterPrefix = false;
  };
  for (std::size_t i = 0; i < block.size(); ++i) {
    std::string_view rest = i == 0 ? block[i].substr(prefixLength) : block[i];
    for (std::size_t at = 0; at < rest.size();) {
      const std::size_t start = rest.find_first_not_of(' ', at);
      if (start == std::string_view::npos) break;
      // An option in brackets, "[--radio DATEI [--mem DATEI]]", is never split.
      std::size_t end = start;
      int depth = 0;
      while (end < rest.size() && (depth > 0 || rest[end] != ' ')) {
        if (rest[end] == '[') ++depth;
        if (rest[end] == ']' && depth > 0) --depth;
        ++end;
      }
      add(rest.substr(start, end - start));
      at = end;
    }
  }
  out += line + "\n";
}

}  // namespace

std::size_t ColumnsOf(std::string_view utf8) {
  std::size_t columns = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    NextUtf8CodePoint(utf8, i);
    ++columns;
  }
  return columns;
}

std::string FitColumns(std::string_view text, std::size_t columns) {
  std::vector<std::string_view> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(at));
      break;
    }
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  const bool endsInNewline = !text.empty() && text.back() == '\n';
  std::string out;
  for (std::size_t i = 0; i < lines.size();) {
    const std::string_view first = lines[i];
    std::size_t j = i + 1;
    std::size_t hang = HangOf(first);
    const std::size_t indent = IndentOf(first);
    const bool entry =
        indent > 0 && j < lines.size() && !Blank(lines[j]) && IndentOf(lines[j]) > indent;
    if (!Blank(first) && entry) {
      hang = IndentOf(lines[j]);
      while (j < lines.size() && !Blank(lines[j]) && IndentOf(lines[j]) == hang) ++j;
    } else if (!Blank(first) && indent == 0 && first.substr(0, UsageWord.size()) != UsageWord) {
      while (j < lines.size() && !Blank(lines[j]) && IndentOf(lines[j]) == 0 &&
             !StartsWithHeading(lines[j]) && ColumnsOf(lines[j - 1]) > ParagraphLine) {
        ++j;
      }
    }
    std::vector<std::string_view> block(lines.begin() + static_cast<std::ptrdiff_t>(i),
                                        lines.begin() + static_cast<std::ptrdiff_t>(j));
    bool fits = true;
    for (std::string_view line : block) fits = fits && ColumnsOf(line) <= columns;
    if (fits) {
      for (std::string_view line : block) out += std::string(line) + "\n";
    } else {
      // The first line's part before its text (an option's name, "Aufruf: programm") stays.
      Reflow(block, PrefixOf(first, hang), hang, columns, out);
    }
    i = j;
  }
  if (!endsInNewline && !out.empty()) out.pop_back();
  return out;
}

}  // namespace kanalkit
