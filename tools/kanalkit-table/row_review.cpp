/*
 * Sets what a table row's fields ask for against the channel decoded from the record encoded for
 * that row, and words the channel and the differences in German. AskDuplex parses the Duplex field
 * into a small struct that both AskedChannel and ReviewRow start from, so the two cannot read the
 * field differently. ModeColumn and DuplexText word the held side for the one-line description as
 * well as for the warnings. Nothing is kept between calls: the results depend on the plan and the
 * held channel alone, and the two must belong to the same row.
 */
#include "row_review.h"

#include "chirp_csv.h"
#include "codec/record_encoding.h"
#include "text/cp1252.h"
#include "table/text_rules.h"

namespace kanalkit {

namespace {

// The mode column as a readout writes it: the mode text cut to three.
std::string ModeColumn(const std::string& text) {
  return text.substr(0, LayoutOf(Column::Mode).width);
}

// Empty when the frequency lies in no repeater sub-band. ReviewRow relies on that: it leaves the
// reason out of the split warning when this text is empty.
std::string SubBandNote(std::int32_t frequency) {
  const RepeaterSubBand* subBand = RepeaterSubBandOf(frequency);
  if (subBand == nullptr) return "";
  return UnitsToMhzText(frequency) + " liegt in einem Relais-Teilband (" +
         RangeText(subBand->lower, subBand->upper) + ")";
}

// What the Duplex field asks for, read the way the encoder reads it.
struct AskedDuplex {
  Duplex kind = Duplex::Simplex;
  bool both = false;  // "-R" and "+R" in one field
  // Stays 0 for an empty field, for a shift, and for a text that gives no number.
  std::int32_t split = 0;
  bool noSplit = false;  // a number that makes no split partner
};

// The shift marks are looked for anywhere in the field and win over a number, so a field with "-R"
// and a number is a shift, and the number is left to ReviewRow. An empty field stays Simplex with
// noSplit false. A number becomes a split only with a second mode beside it and inside
// FrequencyLimits; otherwise kind stays Simplex and noSplit tells this case from the empty field.
AskedDuplex AskDuplex(const RowFields& row) {
  const std::string& text = row[Column::Duplex];
  AskedDuplex asked;
  const bool down = text.find("-R") != std::string::npos;
  const bool up = text.find("+R") != std::string::npos;
  if (up || down) {
    asked.kind = up ? Duplex::ShiftUp : Duplex::ShiftDown;
    asked.both = up && down;
  } else if (!text.empty()) {
    // PlanRow has read this number already; a row with none that fits is refused.
    asked.split = ReadFieldNumber(text).value_or(0);
    if (!row[Column::SplitMode].empty() && FrequencyLimits.Contains(asked.split)) {
      asked.kind = Duplex::Split;
    } else {
      asked.noSplit = true;
    }
  }
  return asked;
}

// An offset of zero is worded as "ohne Betrag", so a shift without an amount is still told apart
// from simplex.
std::string DuplexText(const Channel& held) {
  const std::string by =
      held.shiftOffset == 0 ? " ohne Betrag" : " " + OffsetText(held.shiftOffset);
  switch (held.duplex) {
    case Duplex::ShiftDown:
      return "Ablage nach unten (-R)" + by;
    case Duplex::ShiftUp:
      return "Ablage nach oben (+R)" + by;
    case Duplex::Split:
      // splitFrequency is optional even on a split channel and must be tested before the next line
      // dereferences it.
      if (!held.splitFrequency) return "Split ohne Partnerfrequenz";
      return "Split, Partner " + UnitsToMhzText(*held.splitFrequency) + " " +
             ModeColumn(SplitModeText(held));
    case Duplex::Simplex:
      break;
  }
  return "Simplex";
}

}  // namespace

Channel AskedChannel(const RowPlan& plan, const Channel& held) {
  const RowFields& field = plan.fields;
  Channel asked;
  const std::optional<ModeChoice> mode = ModeOf(field[Column::Mode]);
  // A mode text that ModeOf does not know counts as FM, and so does an unknown second mode further
  // down.
  asked.modeCode = mode ? mode->code : FmModeCode;
  asked.narrow = mode && mode->narrow;
  asked.wide = AsciiUpper(field[Column::Mode]) == "WFM";
  // The frequency comes from the held channel, not from the field's text, so a comparison of the
  // two channels never shows a frequency difference.
  asked.frequency = held.frequency;
  const AskedDuplex duplex = AskDuplex(plan.fields);
  asked.duplex = duplex.kind;
  if (asked.Shifted()) {
    // The table carries no offset: the radio gets the one the upload writes.
    asked.shiftOffset =
        held.Shifted() ? held.shiftOffset
                       : static_cast<std::uint32_t>(
                             ShiftOffsetFor(static_cast<std::int32_t>(held.frequency.value_or(0))));
  } else if (asked.duplex == Duplex::Split) {
    // AskDuplex sets Split only after checking the number against FrequencyLimits, so the 0 that
    // stands for an unreadable number is not taken here unless the limits admit it.
    asked.splitFrequency = static_cast<std::uint32_t>(duplex.split);
    const std::optional<ModeChoice> splitMode = ModeOf(field[Column::SplitMode]);
    asked.splitModeCode = splitMode ? splitMode->code : FmModeCode;
  }
  if (!field[Column::Name].empty()) asked.name = field[Column::Name];
  // The mark counts only together with a name. name must therefore be set first.
  asked.nameMark = asked.name && field[Column::NameMark] == "*";
  asked.skipMark = field[Column::SkipMark] == "*";
  return asked;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string DescribeHeldChannel(const Channel& held) {
  std::string text = ModeColumn(ModeText(held));
  if (held.frequency) text += " " + UnitsToMhzText(*held.frequency);
  text += ", " + DuplexText(held);
  if (held.name) {
    text += ", Name " + Quoted(std::string(TrimBlanks(*held.name)));
    text += held.nameMark ? " angezeigt" : " (Frequenz angezeigt)";
  } else {
    text += ", kein Name";
  }
  if (held.skipMark) text += ", im Suchlauf übersprungen";
  return text;
}

// The checks run in a fixed order (mode, duplex, split and second mode, name, marks), and one row
// can gather several warnings. An empty result means that none of them found a difference.
std::vector<std::string> ReviewRow(const RowPlan& plan, const Channel& held) {
  std::vector<std::string> warnings;
  const RowFields& field = plan.fields;
  const std::int32_t frequency = static_cast<std::int32_t>(held.frequency.value_or(0));

  // Mode: a case difference alone changes nothing in the radio.
  const std::string askedMode = AsciiUpper(field[Column::Mode]);
  // Both sides are compared at column width: the field in capitals against the held mode cut to
  // the column, so "usb" and "USB" are the same request.
  const std::string heldMode = ModeColumn(ModeText(held));
  if (askedMode != heldMode) {
    // The reason given is picked by held.wide alone: either the channel became wide because of its
    // band, or wide FM is not to be had outside that band.
    const FrequencyRange& broadcast = BandCodes[BroadcastBandCode];
    const std::string why =
        held.wide
            ? "FM in " + RangeText(broadcast.lower, broadcast.upper) + " ist immer Breitband-FM"
            : "Breitband-FM nur in " + RangeText(broadcast.lower, broadcast.upper);
    warnings.push_back("Mod " + Quoted(field[Column::Mode]) + " wird im Funkgerät zu " + heldMode +
                       " (" + why + ")");
  }

  const AskedDuplex asked = AskDuplex(plan.fields);
  const std::string subBand = SubBandNote(frequency);
  if (asked.both) warnings.push_back("Duplex enthält -R und +R: +R gilt");
  if (asked.kind == Duplex::ShiftDown || asked.kind == Duplex::ShiftUp) {
    // A number beside -R or +R is the offset only where the band has no default.
    const std::int32_t number = ReadFieldNumber(field[Column::Duplex]).value_or(0);
    // A missing, unreadable or zero number asks for no offset, and one equal to the held offset is
    // met; neither is worth a warning. The channel must really be shifted, or there is no offset
    // to compare with.
    if (number != 0 && held.Shifted() && static_cast<std::uint32_t>(number) != held.shiftOffset) {
      warnings.push_back(
          "die Zahl " + std::to_string(number) + " in Duplex " + Quoted(field[Column::Duplex]) +
          " wird keine Ablage: das Funkgerät bekommt " +
          (held.shiftOffset == 0 ? std::string("keine") : OffsetText(held.shiftOffset)) +
          ", die Standardablage des Bandes");
    }
  }
  // Here the field was empty, yet the channel came back with a shift or split. A field with an
  // unusable number also has kind Simplex; it is excluded by noSplit and gets its own warning
  // below, so the same field is not reported twice.
  if (asked.kind == Duplex::Simplex && !asked.noSplit && held.duplex != Duplex::Simplex) {
    warnings.push_back(subBand +
                       ": das Funkgerät legt die Ablage nach unten, obwohl Duplex leer "
                       "ist");
  }
  if (asked.noSplit) {
    // The two reasons follow the order of the test in AskDuplex: without a second mode the number
    // is not judged at all, and only with one is the frequency range to blame.
    warnings.push_back("Duplex " + Quoted(field[Column::Duplex]) +
                       (field[Column::SplitMode].empty()
                            ? " ohne zweiten Mod"
                            : " ist keine Frequenz von " +
                                  RangeText(FrequencyLimits.lower, FrequencyLimits.upper)) +
                       ": kein Split-Partner, das Funkgerät hält " + DuplexText(held));
  }
  if (asked.kind == Duplex::Split) {
    // An empty optional differs from any number, so a split channel without a partner frequency
    // also lands in this branch.
    if (held.duplex != Duplex::Split || held.splitFrequency != std::uint32_t(asked.split)) {
      warnings.push_back("Split-Partner " + UnitsToMhzText(asked.split) + " nicht übernommen" +
                         (subBand.empty() ? "" : ": " + subBand) + "; das Funkgerät hält " +
                         DuplexText(held));
    } else if (AsciiUpper(field[Column::SplitMode]) != ModeColumn(SplitModeText(held))) {
      // Reached only when the partner frequency did arrive, so the second mode is the one thing
      // left that can differ.
      warnings.push_back("zweiter Mod " + Quoted(field[Column::SplitMode]) + " wird als " +
                         ModeColumn(SplitModeText(held)) +
                         " zurückgelesen (ein FM-Partner übernimmt den Mod des Kanals)");
    }
  } else if (!field[Column::SplitMode].empty()) {
    // Also reached by a number outside the range with a second mode beside it: such a row gets
    // this warning on top of the one about the number.
    warnings.push_back("zweiter Mod " + Quoted(field[Column::SplitMode]) +
                       " hat keinen Split-Partner und entfällt");
  }

  // Name: the eight bytes the radio will show, against what the field holds.
  const std::string& name = field[Column::Name];
  if (!name.empty() && held.name) {
    // RadioNameOf gives the bytes before the record's own limits apply; held.name is what came
    // back out of the record. The difference between the two is what the encoding did to the name.
    const std::string sent = RadioNameOf(name);
    const std::string& shown = *held.name;
    std::string blanked;  // the characters sent as blanks, each named once
    // Only the length both names share is compared. If ten bytes are sent and eight are held,
    // positions 0 to 7 are looked at here, and the two lost ones are reported by the length test
    // below.
    for (std::size_t i = 0; i < sent.size() && i < shown.size(); ++i) {
      if (sent[i] == shown[i]) continue;
      const std::string character = sent[i] == NoCp1252Character
                                        ? std::string("ein Zeichen, das Windows-1252 nicht hat")
                                        : "'" + Cp1252ToUtf8(std::string(1, sent[i])) + "'";
      // The text gathered so far doubles as the list of characters already named.
      if (blanked.find(character) == std::string::npos) {
        blanked += (blanked.empty() ? "" : ", ") + character;
      }
    }
    std::string why;
    auto add = [&](const std::string& part) { why += (why.empty() ? "" : ", ") + part; };
    if (SpellsOutLetters(name)) add("Umlaute ausgeschrieben");
    if (sent.size() > shown.size()) add("auf 8 Zeichen gekürzt");
    if (!blanked.empty()) {
      add("als Leerzeichen gesendet, das Funkgerät kann sie nicht zeigen: " + blanked);
    }
    // With no reason collected the name arrives as written, and no warning is given.
    if (!why.empty()) {
      warnings.push_back("Name " + Quoted(name) + " erscheint als " +
                         Quoted(std::string(TrimBlanks(shown))) + " (" + why + ")");
    }
  }
  // Uses the held mark, not the name field: whatever kept the mark out of the record, the row's
  // "*" was not honoured.
  if (field[Column::NameMark] == "*" && !held.nameMark) {
    warnings.push_back("die n-Marke braucht einen Namen: entfällt");
  } else if (!field[Column::NameMark].empty() && field[Column::NameMark] != "*") {
    // Any text other than "*" counts as no mark. What the radio then shows depends on whether it
    // holds a name at all.
    warnings.push_back("n-Feld " + Quoted(field[Column::NameMark]) +
                       " ist nicht die Marke \"*\": das Funkgerät " +
                       (held.name ? "zeigt die Frequenz" : "behält keine Marke"));
  }
  if (!field[Column::SkipMark].empty() && field[Column::SkipMark] != "*") {
    warnings.push_back("s-Feld " + Quoted(field[Column::SkipMark]) +
                       " ist nicht die Marke \"*\": der Suchlauf nimmt den Kanal mit");
  }
  return warnings;
}

}  // namespace kanalkit
