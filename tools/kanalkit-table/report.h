// The reports of kanalkit-table: lines "FILE:LINE: text" written as they are made (a report of a
// million lines is never held), warnings counted, and a warning that recurs said once with its
// count and the channels it concerns.
#pragma once

#include <bitset>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/expected.h"
#include "codec/record_layout.h"
#include "platform/console.h"

namespace kanalkit {

// Where report text goes: a text in memory (for the tests), or standard output or another
// stream, where a failed write (a full disk, /dev/full, a closed pipe) is remembered with its
// error number, so that the command can fail on it.
class ReportSink {
 public:
  explicit ReportSink(std::string& text) : text_(&text) {}
  explicit ReportSink(std::FILE* stream) : stream_(stream) {}
  // Standard output or error through WriteReport: a console window gets the letters right.
  explicit ReportSink(ConsoleStream stream)
      : stream_(stream == ConsoleStream::Error ? stderr : stdout), console_(stream) {}
  void Write(std::string_view text);
  // Flushes; fails with the error number when not everything written so far arrived.
  SystemResult Finish();

 private:
  std::string* text_ = nullptr;
  std::FILE* stream_ = nullptr;
  std::optional<ConsoleStream> console_;
  SystemResult written_;
};

class ReportLines {
 public:
  // foldRepeats: a warning whose text, numbers and quoted parts aside, was said before is
  // counted instead of said again; FoldedWarnings() then says each once with its count.
  ReportLines(ReportSink& sink, const std::string& fileName, bool foldRepeats = false)
      : sink_(sink), fileName_(fileName), foldRepeats_(foldRepeats) {}
  // Control characters from a table are shown escaped (\r, \x1a), never sent to a terminal;
  // so are bytes that are no UTF-8 (\xff) and characters that show as nothing (\ufeff).
  void Say(long line, const std::string& text);
  static std::string Escaped(const std::string& text);
  // channel: the channel the warning is about, 0 for none. fold false: said even when folding
  // (a warning that is said at most once per channel).
  void Warn(long line, const std::string& text, int channel = 0, bool fold = true);
  // A line without a file and line number.
  void Line(const std::string& text) { sink_.Write(Escaped(text) + "\n"); }
  // Each warning that recurred, once more: how often in all, from which line to which, on
  // which channels (the first one's included), and the first one's text.
  void FoldedWarnings();
  int Warnings() const { return warnings_; }

 private:
  struct Repeat {
    std::string text;  // as first said
    long firstLine = 0;
    long lastLine = 0;
    long count = 0;  // after the first
    std::bitset<ChannelCount + 1> channels;
  };
  ReportSink& sink_;
  const std::string& fileName_;
  bool foldRepeats_;
  int warnings_ = 0;
  // Keyed by the text with its numbers and quoted parts taken out: a handful of kinds, however
  // long the file.
  std::map<std::string, Repeat> repeats_;
};

// "1 Zeile", "2 Zeilen": a count with the singular or plural of its word.
std::string Counted(long n, std::string_view singular, std::string_view plural);

// The parts one after another, with a comma between two.
std::string Joined(const std::vector<std::string>& parts);

// "3, 5, 7-12": channel numbers as short ranges.
std::string ChannelList(const std::bitset<ChannelCount + 1>& channels);

}  // namespace kanalkit
