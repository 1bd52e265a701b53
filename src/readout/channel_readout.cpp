#include "readout/channel_readout.h"

#include <algorithm>
#include <string>

#include "link/cat_exchange.h"
#include "link/transfer_progress.h"
#include "platform/files.h"
#include "platform/program_end.h"
#include "platform/services.h"
#include "readout/channel_table.h"
#include "shell/program_state.h"

namespace kanalkit {

namespace {

OutputFile tableFile;

// What the readout knows of the exchanges still to come: the map reads of the groups left, the
// records of this group's channels in use, and for the groups not yet mapped the share of
// channels in use seen so far.
struct ReadoutPlan {
  int group = 0;
  int mapByte = 0;
  int channelsMapped = 0;
  int channelsInUse = 0;
} plan;

int InUseAfter(int n) {
  int count = 0;
  for (int m = n + 1; m < 1 + 8 * (plan.group + 1) && m <= ChannelCount; ++m) {
    if (plan.mapByte & (1 << ((m - 1) % 8))) ++count;
  }
  return count;
}

void ShowReadoutProgress(int n, int recordBytesLeft) {
  int unmapped = ChannelCount - plan.channelsMapped;
  double share = plan.channelsMapped > 0 ? double(plan.channelsInUse) / plan.channelsMapped : 1.0;
  double left = recordBytesLeft + RecordLength * (InUseAfter(n) + share * unmapped) +
                (UsedMapLength - 1 - plan.group);
  ShowProgress("Kanal " + std::to_string(n) + " von " + std::to_string(ChannelCount), left);
}

int ReadByteAt(int address) {
  SendCommand(BuildFrame(ReadEeprom, static_cast<std::uint16_t>(address)));
  ReceiveReply();
  return static_cast<unsigned char>(Replies().ReplyBytes.back());
}

[[noreturn]] void FailTable(const std::string& what) {
  ShowMessage(what, MessageIcon::Stop);
  EndProgram();
}

void WriteRow(const std::string& row, const std::string& fileName) {
  // A table that silently misses rows would later be sent back as if complete.
  if (!tableFile.WriteLine(row)) {
    FailTable("Die Tabelle " + fileName +
              " kann nicht geschrieben werden: " + ErrorReason(tableFile.ErrorNumber()));
  }
  WriteLine(row);
}

// Keeps the user's edited table: a readout started by mistake would otherwise destroy it.
// True when the table holds a line after its first: a table of a failed readout holds only
// the header and must not replace a backup that still has the user's rows. Scans bytes, so a
// table of any size costs no memory.
bool HasRows(const std::string& fileName) {
  InputFile file;
  if (!file.Open(fileName)) return true;  // let the copy report why it cannot read it
  int c = file.Next();
  while (c >= 0 && c != '\n') c = file.Next();
  if (c < 0) return false;
  c = file.Next();
  return c >= 0 && !(c == 26 && file.Next() < 0);
}

void KeepPreviousTable(const std::string& fileName) {
  // Only a table is kept: a name linked to a device has nothing to keep and no end.
  if (!IsRegularFile(fileName) || !HasRows(fileName)) return;
  std::string backup = State().ProgramName + TableBackupExtension;
  std::string reason;
  if (!CopyFile(fileName, backup, &reason)) {
    FailTable("Die alte Tabelle " + fileName + " kann nicht nach " + backup +
              " gesichert werden: " + reason);
  }
}

}  // namespace

void CloseTableFile() { tableFile.Close(); }

ChannelRecord ReadChannelRecord(int n) {
  Replies().ReplyBytes.clear();
  for (int i = 0; i < RecordLength; ++i) {
    SendCommand(BuildFrame(ReadEeprom, static_cast<std::uint16_t>(ChannelRecordAddress(n) + i)));
    ReceiveReply();
    ShowReadoutProgress(n, RecordLength - 1 - i);
    if (TakeKey()) EndProgram();
  }
  ChannelRecord record{};
  const std::string& bytes = Replies().ReplyBytes;
  for (int i = 0; i < RecordLength; ++i) record[i] = static_cast<std::uint8_t>(bytes[i]);
  return record;
}

void ReadAllChannels() {
  std::string fileName = State().ProgramName + TableExtension;
  KeepPreviousTable(fileName);
  std::string reason;
  if (!tableFile.Create(fileName, &reason)) {
    FailTable("Die Tabelle " + fileName + " kann nicht angelegt werden: " + reason);
  }
  State().OutputFileOpen = true;
  WriteRow(std::string(TableHeader), fileName);
  StartProgress();
  plan = ReadoutPlan{};

  for (int group = 0; group < UsedMapLength; ++group) {
    const int first = 1 + 8 * group;
    Replies().ReplyHexText.clear();
    const int mapByte = ReadByteAt(UsedMapBase + group);
    plan.group = group;
    plan.mapByte = mapByte;
    for (int n = first; n < first + 8 && n <= ChannelCount; ++n) {
      ++plan.channelsMapped;
      if (mapByte & (1 << (n - first))) ++plan.channelsInUse;
    }
    for (int n = first; n < first + 8 && n <= ChannelCount; ++n) {
      std::string row;
      if (mapByte & (1 << (n - first))) {
        ChannelColumns columns = DecodeChannelRecord(ReadChannelRecord(n));
        row = ComposeChannelRow(n, &columns);
      } else {
        row = ComposeChannelRow(n, nullptr);
      }
      WriteRow(row, fileName);
    }
    ShowReadoutProgress(std::min(first + 7, ChannelCount), 0);
    if (TakeKey() == KeyEscape) return;
  }
}

}  // namespace kanalkit
