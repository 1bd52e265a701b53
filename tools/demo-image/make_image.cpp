// kanalkit-make-image: turns a channel table (header line, then rows as kanalkit writes them)
// into a 65,536-byte memory image for kanalkit-radio-sim, with the program's own line splitting
// and record encoding, so the demo radio holds the records an upload of that table would write.
//   kanalkit-make-image TABLE IMAGE
#include <cstdio>
#include <memory>
#include <string>

#include "platform/files.h"
#include "radio/demo_image.h"

namespace {

int Fail(const std::string& text) {
  std::fprintf(stderr, "kanalkit-make-image: %s\n", text.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return Fail("usage: kanalkit-make-image TABLE IMAGE");
  kanalkit::InputFile in;
  if (!in.Open(argv[1])) return Fail(std::string("cannot read ") + argv[1]);
  auto image = std::make_unique<kanalkit::sim::MemoryImage>();
  std::string error;
  if (!kanalkit::MakeDemoImage(in, argv[1], *image, error)) return Fail(error);

  if (!kanalkit::sim::SaveImage(argv[2], *image, error)) return Fail(error);
  return 0;
}
