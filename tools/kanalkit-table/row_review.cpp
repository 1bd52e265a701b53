#include "row_review.h"

#include "chirp_csv.h"
#include "codec/record_encoding.h"
#include "platform/cp1252.h"
#include "table/text_rules.h"

namespace kanalkit {

namespace {

// The mode column as a readout writes it: the mode text cut to three.
std::string ModeColumn(const std::string& text) { return text.substr(0, 3); }

std::string RangeText(std::int64_t lower, std::int64_t upper) {
  return UnitsToMhzText(lower).substr(0, UnitsToMhzText(lower).size() - 4) + " to " +
         UnitsToMhzText(upper);
}

std::string SubBandNote(std::int32_t frequency) {
  const RepeaterSubBand* subBand = RepeaterSubBandOf(frequency);
  if (subBand == nullptr) return "";
  return UnitsToMhzText(frequency) + " lies in a repeater sub-band (" +
         RangeText(subBand->lower, subBand->upper) + ")";
}

// What the Duplex field asks for, read the way the encoder reads it.
struct AskedDuplex {
  Duplex kind = Duplex::Simplex;
  bool both = false;  // "-R" and "+R" in one field
  std::int32_t split = 0;
  bool noSplit = false;  // a number that makes no split partner
};

AskedDuplex AskDuplex(const RowFields& row) {
  const std::string& text = row.fields[5];
  AskedDuplex asked;
  const bool down = text.find("-R") != std::string::npos;
  const bool up = text.find("+R") != std::string::npos;
  if (up || down) {
    asked.kind = up ? Duplex::ShiftUp : Duplex::ShiftDown;
    asked.both = up && down;
  } else if (!text.empty()) {
    // PlanRow has read this number already; a row with none that fits is refused.
    asked.split = ReadFieldNumber(text).value_or(0);
    if (!row.fields[6].empty() && FrequencyLimits.Contains(asked.split)) {
      asked.kind = Duplex::Split;
    } else {
      asked.noSplit = true;
    }
  }
  return asked;
}

std::string DuplexText(const Channel& held) {
  const std::string by = held.shiftOffset == 0 ? ", no offset" : " " + OffsetText(held.shiftOffset);
  switch (held.duplex) {
    case Duplex::ShiftDown:
      return "shift down (-R)" + by;
    case Duplex::ShiftUp:
      return "shift up (+R)" + by;
    case Duplex::Split:
      if (!held.splitFrequency) return "split without a partner frequency";
      return "split, partner " + UnitsToMhzText(*held.splitFrequency) + " " +
             ModeColumn(SplitModeText(held));
    case Duplex::Simplex:
      break;
  }
  return "simplex";
}

}  // namespace

std::string Quoted(const std::string& cp1252) { return "\"" + Cp1252ToUtf8(cp1252) + "\""; }

std::string DescribeHeldChannel(const Channel& held) {
  std::string text = ModeColumn(ModeText(held));
  if (held.frequency) text += " " + UnitsToMhzText(*held.frequency);
  text += ", " + DuplexText(held);
  if (held.name) {
    text += ", name " + Quoted(std::string(TrimBlanks(*held.name)));
    text += held.nameMark ? " displayed" : " (frequency displayed)";
  } else {
    text += ", no name";
  }
  if (held.skipMark) text += ", scan skip";
  return text;
}

std::vector<std::string> ReviewRow(const RowPlan& plan, const Channel& held) {
  std::vector<std::string> warnings;
  const auto& field = plan.fields.fields;
  const std::int32_t frequency = static_cast<std::int32_t>(held.frequency.value_or(0));

  // Mode: a case difference alone changes nothing in the radio.
  const std::string askedMode = AsciiUpper(field[3]);
  const std::string heldMode = ModeColumn(ModeText(held));
  if (askedMode != heldMode) {
    const FrequencyRange& broadcast = BandCodes[BroadcastBandCode];
    const std::string why =
        held.wide ? "FM in " + RangeText(broadcast.lower, broadcast.upper) + " is always wide FM"
                  : "wide FM only in " + RangeText(broadcast.lower, broadcast.upper);
    warnings.push_back("Mod " + Quoted(field[3]) + " becomes " + heldMode + " in the radio (" +
                       why + ")");
  }

  const AskedDuplex asked = AskDuplex(plan.fields);
  const std::string subBand = SubBandNote(frequency);
  if (asked.both) warnings.push_back("Duplex holds both -R and +R: +R wins");
  if (asked.kind == Duplex::Simplex && !asked.noSplit && held.duplex != Duplex::Simplex) {
    warnings.push_back(subBand + ": the radio shifts it down although Duplex is empty");
  }
  if (asked.noSplit) {
    warnings.push_back(
        "Duplex " + Quoted(field[5]) +
        (field[6].empty()
             ? " without a second Mod"
             : " is no frequency from " + RangeText(FrequencyLimits.lower, FrequencyLimits.upper)) +
        ": no split partner, the radio holds " + DuplexText(held));
  }
  if (asked.kind == Duplex::Split) {
    if (held.duplex != Duplex::Split || held.splitFrequency != std::uint32_t(asked.split)) {
      warnings.push_back("split partner " + UnitsToMhzText(asked.split) + " not kept" +
                         (subBand.empty() ? "" : ": " + subBand) + "; the radio holds " +
                         DuplexText(held));
    } else if (AsciiUpper(field[6]) != ModeColumn(SplitModeText(held))) {
      warnings.push_back("second Mod " + Quoted(field[6]) + " reads back as " +
                         ModeColumn(SplitModeText(held)) +
                         " (an FM partner takes the channel's own mode)");
    }
  } else if (!field[6].empty()) {
    warnings.push_back("second Mod " + Quoted(field[6]) + " has no split partner and is dropped");
  }

  // Name: the eight bytes the radio will show, against what the field holds.
  const std::string& name = field[7];
  if (!name.empty() && held.name) {
    const std::string sent = RadioNameOf(name);
    const std::string& shown = *held.name;
    std::string blanked;  // the characters sent as blanks, each named once
    for (std::size_t i = 0; i < sent.size() && i < shown.size(); ++i) {
      if (sent[i] == shown[i]) continue;
      const std::string character = sent[i] == NoCp1252Character
                                        ? std::string("a character Windows-1252 lacks")
                                        : "'" + Cp1252ToUtf8(std::string(1, sent[i])) + "'";
      if (blanked.find(character) == std::string::npos) {
        blanked += (blanked.empty() ? "" : ", ") + character;
      }
    }
    std::string why;
    auto add = [&](const std::string& part) { why += (why.empty() ? "" : ", ") + part; };
    if (sent != name) add("umlauts spelled out, upper case");
    if (sent.size() > shown.size()) add("cut to 8 characters");
    if (!blanked.empty()) add("sent as blanks, the radio cannot show them: " + blanked);
    if (!why.empty()) {
      warnings.push_back("name " + Quoted(name) + " shows as " +
                         Quoted(std::string(TrimBlanks(shown))) + " (" + why + ")");
    }
  }
  if (field[8] == "*" && !held.nameMark) {
    warnings.push_back("the n mark needs a name: not kept");
  } else if (!field[8].empty() && field[8] != "*") {
    warnings.push_back("n field " + Quoted(field[8]) + " is not the mark \"*\": the radio " +
                       (held.name ? "displays the frequency" : "keeps no mark"));
  }
  if (!field[1].empty() && field[1] != "*") {
    warnings.push_back("s field " + Quoted(field[1]) +
                       " is not the mark \"*\": the channel is scanned");
  }
  return warnings;
}

}  // namespace kanalkit
