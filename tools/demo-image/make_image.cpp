// kanalkit-make-image: turns a channel table (header line, then rows as kanalkit writes them)
// into a 65,536-byte memory image for kanalkit-radio-sim, with the program's own line splitting
// and record encoding, so the demo radio holds the records an upload of that table would write.
//   kanalkit-make-image TABLE IMAGE
#include <cstdio>
#include <memory>
#include <string>

#include "demo/demo_image.h"
#include "platform/files.h"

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

  std::FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr) return Fail(std::string("cannot create ") + argv[2]);
  const bool written = std::fwrite(image->data(), 1, image->size(), out) == image->size();
  if (std::fclose(out) != 0 || !written) return Fail(std::string("cannot write ") + argv[2]);
  return 0;
}
