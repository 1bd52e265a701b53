/*
 * Turns the text of a channel table into the memory of a simulated radio. Each line is decoded and
 * planned in turn; the record bytes of a row to be written go straight to the channel's addresses,
 * while its used bit is only gathered in a map. The map is stored after the last line. An error
 * therefore returns with the records of earlier rows already in the image but the maps still zero.
 */
#include "radio/demo_image.h"

#include <array>
#include <cstdint>

#include "codec/record_layout.h"
#include "codec/used_map.h"
#include "text/bounded_line_reader.h"
#include "table/row_plan.h"
#include "table/text_rules.h"

namespace kanalkit {

bool MakeDemoImage(ByteSource& table, const std::string& name, sim::MemoryImage& image,
                   std::string& error) {
  image.fill(0);
  BoundedLineReader reader(table, TableLineLimit);
  std::string line;
  if (!reader.ReadLine(line)) {
    error = name + " is empty";
    return false;
  }
  // One slot more than there are channels, so a channel number is its own index.
  std::array<bool, ChannelCount + 1> seen{};
  UsedMap map;
  char separator = '\0';
  for (int lineNumber = 2; reader.ReadLine(line); ++lineNumber) {
    const std::string where = name + " line " + std::to_string(lineNumber);
    const RowPlan plan = PlanRow(DecodeTableLine(line), separator);
    if (plan.action == RowAction::Skip) continue;
    if (plan.action == RowAction::Refuse) {
      error = where + ": " + plan.reason;
      return false;
    }
    if (plan.action == RowAction::Clear) continue;  // its map bit stays clear
    const int n = plan.channel;
    if (seen[static_cast<std::size_t>(n)]) {
      error = where + ": channel " + std::to_string(n) + " is listed twice";
      return false;
    }
    seen[static_cast<std::size_t>(n)] = true;

    for (int b = 0; b < RecordLength; ++b) {
      image[RecordByteAt(n, b).Value()] = plan.image[static_cast<std::size_t>(b)];
    }
    map.Mark(n);
  }
  // Every channel in use is filled, as in a real radio.
  for (int q = 0; q < UsedMapLength; ++q) {
    image[UsedMapByteAt(q).Value()] = map.ByteAt(q);
    image[FilledMapByteAt(q).Value()] = map.ByteAt(q);
  }
  return true;
}

}  // namespace kanalkit
