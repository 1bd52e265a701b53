#include "upload/channel_upload.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "codec/record_encoding.h"
#include "codec/row_fields.h"
#include "codec/text_rules.h"
#include "link/cat_exchange.h"
#include "link/serial_port.h"
#include "link/transfer_progress.h"
#include "platform/cp1252.h"
#include "platform/files.h"
#include "platform/program_end.h"
#include "platform/services.h"
#include "shell/settings_file.h"
#include "upload/table_reader.h"

namespace kanalkit {

namespace {

// Record bytes sent in pairs, in this order; bytes 6 to 11 are never sent.
constexpr std::array<int, 11> RecordPairs = {0, 2, 4, 12, 14, 16, 18, 20, 22, 24, 26};
constexpr int NameFirst = 20;
constexpr int NameLength = 8;
constexpr int MaxListedLines = 20;

std::string Hex(unsigned value, int digits) {
  char text[8];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

int ReadMapByte(int address) {
  Replies().ReplyHexText.clear();
  SendHexCommand(Hex(static_cast<unsigned>(address), 4), "0000", Hex(ReadEeprom.opcode, 2));
  unsigned value = 0;
  const std::string& text = Replies().ReplyHexText;
  std::from_chars(text.data(), text.data() + text.size(), value, 16);
  return static_cast<int>(value);
}

// Every write frame of the upload is built here, and only for channel memory.
void SendWriteCommand(int address, int d1, int d2) {
  if (!IsChannelMemoryWrite(address)) {
    WriteLine("Schreibbefehl an Adresse " + std::to_string(address) + " verweigert");
    return;
  }
  SendHexCommand(Hex(static_cast<unsigned>(address), 4),
                 Hex(static_cast<unsigned>(((d1 & 0xFF) << 8) | (d2 & 0xFF)), 4),
                 Hex(WriteEeprom.opcode, 2));
}

// The radio cannot show bytes outside 32 to 127; a 0xFF among the first letters of a label is
// known to send its firmware into a reset loop. Only named channels carry name bytes.
void BlankUnsendableNameBytes(ChannelRecord& image) {
  if (image[0] & 0x40) return;
  for (int i = NameFirst; i < NameFirst + NameLength; ++i) {
    if (image[i] < 32 || image[i] > 127) image[i] = ' ';
  }
}

// Why a row must not reach the radio, or empty when it may.
std::string RefusalOf(const RowFields& fields, std::optional<int> channel) {
  if (fields.separators < 8) return "weniger als neun Felder";
  if (!channel) return "Kanalnummer ist keine ganze Zahl von 1 bis 210";
  if (!fields.Incomplete) {
    std::optional<std::int32_t> f = ReadFieldNumber(fields.field[4]);
    if (!f || *f < FrequencyLimits.lower || *f > FrequencyLimits.upper) {
      return Utf8ToCp1252("Frequenz außerhalb 10000 bis 47000000");
    }
  }
  return {};
}

// Lines in the file, for the progress line: one pass over the bytes, nothing kept.
long CountLines(const std::string& path) {
  InputFile file;
  if (!file.Open(path)) return 0;
  long lines = 0;
  int last = '\n';
  for (int c = file.Next(); c >= 0; c = file.Next()) {
    if (c == '\n') ++lines;
    last = c;
  }
  return last == '\n' || last == 26 ? lines : lines + 1;
}

// "Kanal 12, Zeile 4 von 210" for a row that was sent, "Zeile 5 von 210" for one that was not.
void ShowUploadProgress(std::optional<int> channel, long row, long rows, long firstExchange) {
  long done = ExchangeCount() - firstExchange;
  double perRow = done > 0 ? double(done) / row : 15.0;
  std::string where = "Zeile " + std::to_string(row) + " von " + std::to_string(rows);
  if (channel) where = "Kanal " + std::to_string(*channel) + ", " + where;
  ShowProgress(where, perRow * static_cast<double>(std::max(0L, rows - row)));
}

void ReportRefusedLines(const std::vector<long>& refused) {
  std::string list;
  for (std::size_t i = 0; i < refused.size() && i < MaxListedLines; ++i) {
    list += (i == 0 ? "" : ", ") + std::to_string(refused[i]);
  }
  if (refused.size() > MaxListedLines) list += ", ...";
  std::string count = refused.size() == 1 ? "1 Zeile" : std::to_string(refused.size()) + " Zeilen";
  ShowMessage(count + " der Tabelle nicht gesendet (Zeile " + list + ").");
}

}  // namespace

bool IsChannelMemoryWrite(int address) {
  // Map writes are sent with the address after the one whose read obtains the map byte.
  if (address >= UsedMapBase + 1 && address <= UsedMapBase + UsedMapLength) return true;
  int offset = address - 1 - ChannelRecordAddress(1);
  if (offset < 0 || offset >= ChannelCount * RecordLength) return false;
  int k = offset % RecordLength;
  return k % 2 == 0 && (k <= 4 || k >= 12);
}

std::optional<int> ChannelNumberOf(std::string_view field) {
  field = TrimBlanks(field);
  int n = 0;
  auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), n);
  if (field.empty() || field[0] == '-' || ec != std::errc() || end != field.data() + field.size() ||
      n < 1 || n > ChannelCount) {
    return std::nullopt;
  }
  return n;
}

void WriteChannelRecord(int n, const ChannelRecord& image, bool incomplete) {
  if (!Port().PortOpen) return;
  UsedLocation location = ChannelUsedLocation(n);
  const int a = location.address;
  const int bit = 1 << location.bit;
  const int x1 = ReadMapByte(a);
  const int x2 = ReadMapByte(a + 1);
  // Marked empty first: a channel is never in use while its record is half written.
  SendWriteCommand(a + 1, x1 & ~bit, x2);
  if (incomplete) return;
  for (int k : RecordPairs)
    SendWriteCommand(ChannelRecordAddress(n) + k + 1, image[k], image[k + 1]);
  SendWriteCommand(a + 1, x1 | bit, x2);
}

void SendAllChannels() {
  std::string path =
      Services().window->SelectFile(TableDialogTitle, TableDialogFilter, CurrentDirectory());
  if (path.empty()) return;
  InputFile file;
  std::string reason;
  if (!FileExists(path)) {
    reason = ErrorReason(ENOENT);
  } else if (!IsRegularFile(path)) {
    // A folder, a device or a pipe is no table, and the last two would never end.
    reason = Utf8ToCp1252("keine gewöhnliche Datei");
  } else if (!file.Open(path)) {
    reason = ErrorReason(errno);
  }
  if (!reason.empty()) {
    ShowMessage(Utf8ToCp1252("Die Tabelle kann nicht geöffnet werden: ") + reason);
    return;
  }
  PrepareLink();
  const long rows = CountLines(path) - 1;

  LineReader reader(file);
  std::string line;
  if (!reader.ReadLine(line)) {
    file.Close();
    ShowMessage(Utf8ToCp1252("Die Tabelle enthält keine Zeile: nichts gesendet."));
    return;
  }
  WriteLine(TrimBlanks(line));

  char separator = '\0';
  long lineNumber = 1;
  std::vector<long> refused;
  StartProgress();
  const long firstExchange = ExchangeCount();
  while (reader.ReadLine(line)) {
    ++lineNumber;
    WriteLine(line);
    RowFields fields = SplitTableLine(line, separator);
    std::optional<int> sent;
    // A blank line holds no row at all; it is neither sent nor worth a complaint.
    if (!TrimBlanks(line).empty()) {
      std::optional<int> channel = ChannelNumberOf(fields.field[2]);
      std::string refusal = RefusalOf(fields, channel);
      if (!refusal.empty()) {
        WriteLine("Zeile " + std::to_string(lineNumber) + " nicht gesendet: " + refusal);
        refused.push_back(lineNumber);
      } else {
        ChannelRecord image = EncodeChannelRecord(fields);
        BlankUnsendableNameBytes(image);
        WriteChannelRecord(*channel, image, fields.Incomplete);
        sent = channel;
      }
    }
    ShowUploadProgress(sent, lineNumber - 1, rows, firstExchange);
    if (TakeKey() == KeyEscape) break;
  }
  file.Close();
  if (!refused.empty()) ReportRefusedLines(refused);
}

}  // namespace kanalkit
