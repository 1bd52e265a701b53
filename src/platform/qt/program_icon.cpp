#include "platform/qt/program_icon.h"

#include <QImage>
#include <QPixmap>
#include <array>
#include <string_view>

namespace kanalkit {

namespace {

// The radio from the front, drawn for 16 pixels: a whip antenna, the case, the amber display
// with its digits, the tuning knob and a row of keys. Larger sizes show each pixel as a square,
// so the drawing stays the same at every size.
constexpr int ArtSize = 16;
constexpr std::array<std::string_view, ArtSize> Art = {
    "............K...",  //
    "............K...",  //
    "............K...",  //
    "............K...",  //
    "...........KKK..",  //
    "KKKKKKKKKKKKKKKK",  //
    "KWWWWWWWWWWWWWWK",  //
    "KWLLLLLLLDDKKKDK",  //
    "KWLdLdLdLDKMMMKK",  //
    "KWLdLdLdLDKMWMKK",  //
    "KWLLLLLLLDKMMMKK",  //
    "KWDDDDDDDDDKKKDK",  //
    "KWMDMDMDRDDDDDDK",  //
    "KWDDDDDDDDDDDDDK",  //
    "KKKKKKKKKKKKKKKK",  //
    ".KK..........KK.",  //
};

QRgb Colour(char key) {
  switch (key) {
    case 'K':
      return qRgb(0, 0, 0);  // outline, antenna
    case 'W':
      return qRgb(150, 150, 160);  // the lit edge of the case
    case 'D':
      return qRgb(70, 70, 78);  // the case
    case 'M':
      return qRgb(190, 190, 190);  // knob and keys
    case 'L':
      return qRgb(255, 176, 0);  // display
    case 'd':
      return qRgb(110, 50, 0);  // digits on the display
    case 'R':
      return qRgb(220, 0, 0);  // the transmit light
    default:
      return qRgba(0, 0, 0, 0);
  }
}

QImage Drawing(int scale) {
  QImage image(ArtSize * scale, ArtSize * scale, QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      image.setPixel(x, y, Colour(Art[static_cast<std::size_t>(y / scale)][x / scale]));
    }
  }
  return image;
}

}  // namespace

QIcon ProgramIcon() {
  QIcon icon;
  icon.addPixmap(QPixmap::fromImage(Drawing(1)));
  icon.addPixmap(QPixmap::fromImage(Drawing(2)));
  return icon;
}

}  // namespace kanalkit
