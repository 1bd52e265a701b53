/*
 * Turns messages into report lines and sends them to memory, a console or a stream. ReportLines
 * escapes text that comes from tables and counts warnings; when folding is on, it prints the first
 * of a kind and gathers the later ones until FoldedWarnings sums them up. ReportSink keeps the
 * first write error and skips further output, so a caller learns of a failure from Finish, after
 * the last write.
 */
#include "report.h"

#include <cerrno>

#include "table/text_rules.h"
#include "text/utf8.h"

namespace kanalkit {

namespace {

// What makes two warnings the same: the text without its digits and without what stands in
// quotes (a name, a field's text).
std::string KindOf(std::string_view text) {
  // The quotes themselves stay, their content goes: Ton "88.5" in Kanal 12 becomes Ton "" in
  // Kanal, with a trailing blank. After an unpaired quote the rest of the text is dropped.
  std::string kind;
  bool quoted = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
      kind += c;
    } else if (!quoted && !IsDigit(c)) {
      kind += c;
    }
  }
  return kind;
}

// Characters a terminal shows as nothing, or that turn the text around it: C1 controls, the
// soft hyphen, zero-width and direction marks, the byte-order mark, interlinear annotations.
bool Invisible(long code) {
  return (code >= 0x80 && code <= 0x9F) || code == 0xAD || code == 0x34F || code == 0x61C ||
         (code >= 0x200B && code <= 0x200F) || (code >= 0x2028 && code <= 0x202E) ||
         (code >= 0x2060 && code <= 0x206F) || code == 0xFEFF || (code >= 0xFFF9 && code <= 0xFFFB);
}

// Fills from the right, one hex digit per four bits, padded with zeros. Digits beyond the given
// width are lost; the largest code Invisible accepts, 0xFFFB, fits in four.
std::string Hex(unsigned long value, int digits) {
  static constexpr char Digits[] = "0123456789abcdef";
  std::string text(static_cast<std::size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, value >>= 4)
    text[static_cast<std::size_t>(i)] = Digits[value & 15];
  return text;
}

}  // namespace

std::string ReportLines::Escaped(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    // NextUtf8CodePoint moves i on, so the start is kept here, both to show an undecodable byte
    // and to copy a good character unchanged.
    const std::size_t at = i;
    const long code = NextUtf8CodePoint(text, i);
    if (code == '\r') {
      out += "\\r";
    } else if (code == '\n') {
      out += "\\n";
    } else if (code == '\t') {
      out += "\\t";
    } else if (code < 0 || code < 0x20 || code == 0x7F) {
      // A control character, or a byte that is no UTF-8: never raw on a terminal.
      out += "\\x" + Hex(static_cast<unsigned char>(text[at]), 2);
    } else if (Invisible(code)) {
      out += "\\u" + Hex(static_cast<unsigned long>(code), 4);
    } else {
      out.append(text, at, i - at);
    }
  }
  return out;
}

void ReportSink::Write(std::string_view text) {
  if (text_ != nullptr) {
    *text_ += text;
    return;
  }
  // After a failure nothing more is sent to the stream, which keeps the first error number from
  // being overwritten by a later one.
  if (!written_) return;
  if (console_) {
    written_ = WriteReport(*console_, text);
    return;
  }
  if (std::fwrite(text.data(), 1, text.size(), stream_) != text.size())
    written_ = Failed(errno ? errno : EIO);
}

SystemResult ReportSink::Finish() {
  if (stream_ == nullptr) return {};
  // Flushes only if all went well so far, for the same reason. Buffered text may fail only at this
  // point, so success is not known before Finish.
  if (written_ && (std::fflush(stream_) != 0 || std::ferror(stream_)))
    written_ = Failed(errno ? errno : EIO);
  return written_;
}

void ReportLines::Say(long line, const std::string& text) {
  sink_.Write(fileName_ + ":" + std::to_string(line) + ": " + Escaped(text) + "\n");
}

void ReportLines::Warn(long line, const std::string& text, int channel, bool fold) {
  // Counts folded warnings too, so the total does not depend on folding.
  ++warnings_;
  if (foldRepeats_ && fold) {
    auto [it, fresh] = repeats_.try_emplace(KindOf(text));
    Repeat& repeat = it->second;
    if (!fresh) {
      ++repeat.count;
      repeat.lastLine = line;
      // The range check keeps 0, meaning no channel, out of the set, and keeps set from throwing
      // on a number that is too large.
      if (channel >= 1 && channel <= ChannelCount) repeat.channels.set(channel);
      return;
    }
    repeat.text = text;
    repeat.firstLine = repeat.lastLine = line;
    if (channel >= 1 && channel <= ChannelCount) repeat.channels.set(channel);
  }
  Say(line, "Warnung: " + text);
}

void ReportLines::FoldedWarnings() {
  for (const auto& [kind, repeat] : repeats_) {
    if (repeat.count == 0) continue;
    // Warnings of one kind differ in their numbers and names: the text is said as the first one.
    std::string text = fileName_ + ": " + std::to_string(repeat.count + 1) +
                       " Warnungen dieser Art von Zeile " + std::to_string(repeat.firstLine) +
                       " bis Zeile " + std::to_string(repeat.lastLine);
    if (repeat.channels.any()) {
      text += repeat.channels.count() == 1 ? ", Kanal " : ", Kanäle ";
      text += ChannelList(repeat.channels);
    }
    text += "; die erste (Zeile " + std::to_string(repeat.firstLine) + "): " + repeat.text;
    sink_.Write(Escaped(text) + "\n");
  }
}

std::string Counted(long n, std::string_view singular, std::string_view plural) {
  return std::to_string(n) + " " + std::string(n == 1 ? singular : plural);
}

std::string Joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : ", ") + part;
  return text;
}

std::string ChannelList(const std::bitset<ChannelCount + 1>& channels) {
  std::string list;
  for (int n = 1; n <= ChannelCount; ++n) {
    if (!channels.test(static_cast<std::size_t>(n))) continue;
    // Extends the run as far as it goes; two neighbours are written singly and three or more as a
    // range, so 1, 2, 4, 5, 6 becomes "1, 2, 4-6".
    int last = n;
    while (last + 1 <= ChannelCount && channels.test(static_cast<std::size_t>(last + 1))) ++last;
    list += (list.empty() ? "" : ", ") + std::to_string(n);
    if (last > n) list += (last == n + 1 ? ", " : "-") + std::to_string(last);
    // Jumps to the end of the run, and the loop's own increment then steps past it.
    n = last;
  }
  return list;
}

}  // namespace kanalkit
