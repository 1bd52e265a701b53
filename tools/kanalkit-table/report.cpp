#include "report.h"

#include <cerrno>

#include "table/text_rules.h"

namespace kanalkit {

namespace {

// What makes two warnings the same: the text without its digits and without what stands in
// quotes (a name, a field's text).
std::string KindOf(std::string_view text) {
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

}  // namespace

std::string ReportLines::Escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte == 0x7F) {
      static constexpr char Hex[] = "0123456789abcdef";
      out += {'\\', 'x', Hex[byte >> 4], Hex[byte & 15]};
    } else {
      out += c;
    }
  }
  return out;
}

void ReportSink::Write(std::string_view text) {
  if (text_ != nullptr) {
    *text_ += text;
    return;
  }
  if (error_ != 0) return;
  if (console_) {
    error_ = WriteReport(*console_, text);
    return;
  }
  if (std::fwrite(text.data(), 1, text.size(), stream_) != text.size())
    error_ = errno ? errno : EIO;
}

int ReportSink::Finish() {
  if (stream_ == nullptr) return 0;
  if (error_ == 0 && (std::fflush(stream_) != 0 || std::ferror(stream_)))
    error_ = errno ? errno : EIO;
  return error_;
}

void ReportLines::Say(long line, const std::string& text) {
  sink_.Write(fileName_ + ":" + std::to_string(line) + ": " + Escaped(text) + "\n");
}

void ReportLines::Warn(long line, const std::string& text, int channel) {
  ++warnings_;
  if (foldRepeats_) {
    auto [it, fresh] = repeats_.try_emplace(KindOf(text));
    Repeat& repeat = it->second;
    if (!fresh) {
      ++repeat.count;
      repeat.lastLine = line;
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
    std::string text = fileName_ + ": dieselbe Warnung wie in Zeile " +
                       std::to_string(repeat.firstLine) + ", insgesamt " +
                       std::to_string(repeat.count + 1) + " Mal bis Zeile " +
                       std::to_string(repeat.lastLine);
    if (repeat.channels.any()) {
      text += repeat.channels.count() == 1 ? ", Kanal " : ", Kanäle ";
      text += ChannelList(repeat.channels);
    }
    sink_.Write(Escaped(text + ": " + repeat.text) + "\n");
  }
}

std::string Counted(long n, std::string_view singular, std::string_view plural) {
  return std::to_string(n) + " " + std::string(n == 1 ? singular : plural);
}

std::string ChannelList(const std::bitset<ChannelCount + 1>& channels) {
  std::string list;
  for (int n = 1; n <= ChannelCount; ++n) {
    if (!channels.test(static_cast<std::size_t>(n))) continue;
    int last = n;
    while (last + 1 <= ChannelCount && channels.test(static_cast<std::size_t>(last + 1))) ++last;
    list += (list.empty() ? "" : ", ") + std::to_string(n);
    if (last > n) list += (last == n + 1 ? ", " : "-") + std::to_string(last);
    n = last;
  }
  return list;
}

}  // namespace kanalkit
