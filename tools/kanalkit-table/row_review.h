// What a row of the table asks for, set against what the radio will hold after the upload has
// written it: a line that describes the channel, and a warning for every difference. Used by
// `check` on the rows of a table and by `from-chirp` on the rows it makes.
#pragma once

#include <string>
#include <vector>

#include "codec/channel.h"
#include "table/row_plan.h"

namespace kanalkit {

// For a row the upload writes: DecodeChannelRecord(plan.image).
// "FM 145.500 MHz, Ablage nach unten (-R) 600 kHz, Name "ANRUF 2M" angezeigt" (UTF-8).
std::string DescribeHeldChannel(const Channel& held);

// Each difference between the row's fields and the channel held, in German, UTF-8.
std::vector<std::string> ReviewRow(const RowPlan& plan, const Channel& held);

// The channel as a written row describes it, before the upload's own rules (a repeater
// sub-band's forced shift, a split the shift overrides) make something else of it; the name is
// the field's text. held: DecodeChannelRecord(plan.image), for the frequency and the offset a
// shift gets.
Channel AskedChannel(const RowPlan& plan, const Channel& held);

// Text from a table, shown in quotes.
std::string Quoted(const std::string& text);

}  // namespace kanalkit
