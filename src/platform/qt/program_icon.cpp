#include "platform/qt/program_icon.h"

#include <QImage>
#include <QPixmap>

namespace kanalkit {

QIcon ProgramIcon() {
  // Three colours of the 16-colour palette besides black: white, light grey and dark grey.
  const QRgb white = qRgb(255, 255, 255);
  const QRgb lightGrey = qRgb(192, 192, 192);
  const QRgb darkGrey = qRgb(128, 128, 128);
  const QRgb black = qRgb(0, 0, 0);
  constexpr int Size = 32;
  QImage image(Size, Size, QImage::Format_RGB32);
  image.fill(lightGrey);
  auto row = [&](int y, int from, int to, QRgb colour) {
    for (int x = from; x <= to; ++x) image.setPixel(x, y, colour);
  };
  auto column = [&](int x, int from, int to, QRgb colour) {
    for (int y = from; y <= to; ++y) image.setPixel(x, y, colour);
  };
  // Raised edge: two white lines on top and left, grey just inside the shadow.
  row(0, 0, Size - 2, white);
  column(0, 0, Size - 2, white);
  row(1, 1, Size - 3, white);
  column(1, 1, Size - 3, white);
  row(Size - 2, 1, Size - 2, darkGrey);
  column(Size - 2, 1, Size - 2, darkGrey);
  // Dark shadow on the right and lower edges.
  row(Size - 1, 0, Size - 1, black);
  column(Size - 1, 0, Size - 1, black);
  return QIcon(QPixmap::fromImage(image));
}

}  // namespace kanalkit
