// Command-line options of kanalkit-radio-sim.
#pragma once

#include <string>

#include "radio/radio_memory.h"

namespace kanalkit::sim {

struct SimOptions {
  std::string imagePath;   // loaded at start; empty: all zero; never written unless writeBack
  std::string savePath;    // written on exit; empty: nothing saved
  bool writeBack = false;  // save into imagePath on exit (savePath becomes imagePath)
  int latencyMs = 0;       // delay before each answer
  long latencyFrom = 0;    // frames from this one on (counted from 1) wait laterLatencyMs; 0: never
  int laterLatencyMs = 0;
  int splitMs = 0;        // the second byte of a read answer follows the first this much later
  bool baudPace = false;  // bytes of the answers spaced one character time at the line speed
  long silentFrom = 0;    // frames from this one on (counted from 1) get no answer; 0: never
  long hangupAt = 0;      // the master is closed when this frame arrives; 0: never
  long strayAfter = 0;    // one stray byte follows the answer to this frame; 0: none
  int strayMs = 0;        // that long after the answer's last byte
  int lateTailMs = -1;    // a third byte this long after every read answer; -1: none
  long noiseAfter = 0;    // the noise bytes follow the arrival of this frame; 0: none
  int noiseMs = 0;        // that long after it
  std::string noise;      // the bytes, none of them an answer
  long bitErrorAt = 0;    // the answer to this frame has bits flipped on the line; 0: none
  std::string bitErrorMask = "\x01";  // XORed into the answer's bytes, first byte first
  long loseFrame = 0;                 // this frame is neither carried out nor answered; 0: none
  int loseMs = 0;  // loseNoise comes that long after it arrived, taken for its answer
  std::string loseNoise;
  ReadAnswer readAnswer = ReadAnswer::TwoBytes;
  std::string logPath;         // one line per frame; empty: no log
  std::string frameTimesPath;  // one line per frame with its time of arrival; empty: none
  std::string linkDir;         // where the link to the slave device is made; empty: no link
  std::string linkName = "com1";
  std::string readyFile;  // written once the device (and link) can be opened
  bool help = false;
};

// Parses argv; false with a message in error on a bad option or value.
bool ParseSimOptions(int argc, char** argv, SimOptions& options, std::string& error);

std::string SimUsage();

}  // namespace kanalkit::sim
