// kanalkit-make-image: turns a channel table (header line, then rows as kanalkit writes them)
// into a 65,536-byte memory image for kanalkit-radio-sim, with the program's own line splitting
// and record encoding, so the demo radio holds the records an upload of that table would write.
//   kanalkit-make-image TABLE IMAGE
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "codec/record_layout.h"
#include "platform/files.h"
#include "table/row_plan.h"
#include "table/bounded_line_reader.h"

namespace {

constexpr std::size_t ImageSize = 65536;

int Fail(const std::string& text) {
  std::fprintf(stderr, "kanalkit-make-image: %s\n", text.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return Fail("usage: kanalkit-make-image TABLE IMAGE");
  kanalkit::InputFile in;
  if (!in.Open(argv[1])) return Fail(std::string("cannot read ") + argv[1]);
  kanalkit::BoundedLineReader reader(in, kanalkit::TableLineLimit);
  std::string line;
  // The first line is the header, skipped as the upload skips it.
  if (!reader.ReadLine(line)) return Fail(std::string(argv[1]) + " is empty");

  std::vector<std::uint8_t> image(ImageSize, 0);
  std::array<bool, kanalkit::ChannelCount + 1> seen{};
  char separator = '\0';
  for (int lineNumber = 2; reader.ReadLine(line); ++lineNumber) {
    const std::string where = std::string(argv[1]) + " line " + std::to_string(lineNumber);
    const kanalkit::RowPlan plan = kanalkit::PlanRow(line, separator);
    if (plan.action == kanalkit::RowAction::Skip) continue;
    // A demo row the upload would refuse is a typo in the table, not a channel.
    if (plan.action == kanalkit::RowAction::Refuse) return Fail(where + ": " + plan.reason);
    if (plan.action == kanalkit::RowAction::Clear) continue;  // its map bit stays clear
    const int n = plan.channel;
    if (seen[static_cast<std::size_t>(n)]) {
      return Fail(where + ": channel " + std::to_string(n) + " is listed twice");
    }
    seen[static_cast<std::size_t>(n)] = true;

    const kanalkit::ChannelRecord& record = plan.image;
    // A read sent with address A yields the byte stored at A + 1, so every byte lies one
    // above the address that reads it.
    const int base = kanalkit::ChannelRecordAddress(n);
    for (int b = 0; b < kanalkit::RecordLength; ++b) {
      image[static_cast<std::size_t>(base + b + 1)] = record[static_cast<std::size_t>(b)];
    }
    const kanalkit::UsedLocation used = kanalkit::ChannelUsedLocation(n);
    image[static_cast<std::size_t>(used.address + 1)] |= static_cast<std::uint8_t>(1u << used.bit);
  }

  std::FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr) return Fail(std::string("cannot create ") + argv[2]);
  const bool written = std::fwrite(image.data(), 1, image.size(), out) == image.size();
  if (std::fclose(out) != 0 || !written) return Fail(std::string("cannot write ") + argv[2]);
  return 0;
}
