// How the program ends, as a value: the lines and boxes the user is shown first, and the exit
// status. Pure functions make it from a transfer's outcome or from a port that did not open;
// Program::RunEnd shows it and runs the end sequence.
#pragma once

#include <string>
#include <vector>

#include "link/cat_link.h"
#include "platform/platform.h"
#include "transfer/transfer_view.h"

namespace kanalkit {

// How the process ends.
inline constexpr int ExitDone = 0;
inline constexpr int ExitIncomplete = 1;  // a transfer did not do all it was asked
inline constexpr int ExitSignalBase = 128;

// One thing the user is shown before the end: a line in the window, when there is one, then
// its box.
struct EndNotice {
  std::string line;
  std::string box;
  MessageIcon icon = MessageIcon::Information;
  friend bool operator==(const EndNotice&, const EndNotice&) = default;
};

struct ProgramEnd {
  std::vector<EndNotice> notices;
  int exitCode = ExitDone;
  // The port and speed chosen are kept for the next start, after the notices: a send that
  // never got to prepare the link (which saves them) keeps them all the same.
  bool saveSettings = false;
  friend bool operator==(const ProgramEnd&, const ProgramEnd&) = default;
};

// The exit status for the termination signal that arrived (0: none did).
constexpr int SignalExit(int signal) { return signal != 0 ? ExitSignalBase + signal : 0; }

// Backup: the readout of the whole radio into a CHIRP image (kanalkit --image); ImageRestore:
// the send of an image's channel memory (kanalkit --restore FILE.img).
enum class TransferKind { Readout, Send, Restore, Backup, ImageRestore };

// What the end of a transfer says beyond its outcome.
struct TransferFacts {
  TransferKind kind = TransferKind::Readout;
  std::string restorePath{};  // Restore, ImageRestore: the file written back
  // The device the port led to (/dev/ttyUSB0), named beside the port where it is another name.
  std::string device{};
  // How the port led to that device (the link com1, or none: the built-in port), a sentence.
  std::string deviceNote{};
  int signal = 0;  // the termination signal that arrived, 0: none
  // Readout: KANALKIT.BAK holds the table before, and where older tables went (each sentence
  // on a line of its own; empty when none went to a new name).
  bool backupKept = false;
  std::string movedNote{};
  // Backup: the sentences on the image written (a line of their own each).
  std::string imageNote{};
};

ProgramEnd EndOfTransfer(const TransferOutcome& outcome, const TransferFacts& facts);

// A port that did not open (result.status is not Ok).
ProgramEnd EndOfOpenFailure(const OpenResult& result, int signal);

}  // namespace kanalkit
