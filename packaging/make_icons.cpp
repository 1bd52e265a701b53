// kanalkit-make-icons: writes the program's window icon as the PNG files of the desktop icon
// theme, so the menu entry shows the same drawing as the window.
//   kanalkit-make-icons OUT_DIR   writes OUT_DIR/<size>/kanalkit.png for 16, 32, 48, 64, 128, 256
//                                 and OUT_DIR/kanalkit.ico (all sizes) for the Windows resource
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/qt/program_icon.h"

namespace {

void PutLittleEndian(QByteArray& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// An icon file whose images are PNG data, as Windows reads them since Vista: a header, one
// directory entry per image (a size of 256 is written as 0), then the images.
QByteArray IconFile(const std::vector<QByteArray>& pngs, const std::vector<int>& sizes) {
  QByteArray out;
  PutLittleEndian(out, 0, 2);
  PutLittleEndian(out, 1, 2);  // an icon, not a cursor
  PutLittleEndian(out, static_cast<std::uint32_t>(pngs.size()), 2);
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(pngs.size());
  for (std::size_t i = 0; i < pngs.size(); ++i) {
    const auto side = static_cast<std::uint32_t>(sizes[i] >= 256 ? 0 : sizes[i]);
    PutLittleEndian(out, side, 1);
    PutLittleEndian(out, side, 1);
    PutLittleEndian(out, 0, 1);   // no palette
    PutLittleEndian(out, 0, 1);   // reserved
    PutLittleEndian(out, 1, 2);   // colour planes
    PutLittleEndian(out, 32, 2);  // bits per pixel
    PutLittleEndian(out, static_cast<std::uint32_t>(pngs[i].size()), 4);
    PutLittleEndian(out, offset, 4);
    offset += static_cast<std::uint32_t>(pngs[i].size());
  }
  for (const QByteArray& png : pngs) out.append(png);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kanalkit-make-icons OUT_DIR\n");
    return 2;
  }
  // Runs in the build, where there may be no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QImage drawing = kanalkit::ProgramIcon().pixmap(32, 32).toImage();
  if (drawing.size() != QSize(32, 32)) {
    std::fprintf(stderr, "kanalkit-make-icons: the icon is not 32 x 32 pixels\n");
    return 1;
  }
  constexpr std::array<int, 6> Sizes = {16, 32, 48, 64, 128, 256};
  std::vector<QByteArray> pngs;
  for (int size : Sizes) {
    // Whole pixels when enlarged, so the edges stay crisp; averaged when made smaller.
    const QImage image =
        drawing.scaled(size, size, Qt::IgnoreAspectRatio,
                       size < 32 ? Qt::SmoothTransformation : Qt::FastTransformation);
    const QString dir = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/%1").arg(size);
    const QString file = dir + QStringLiteral("/kanalkit.png");
    if (!QDir().mkpath(dir) || !image.save(file, "PNG")) {
      std::fprintf(stderr, "kanalkit-make-icons: cannot write %s\n", qPrintable(file));
      return 1;
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.convertToFormat(QImage::Format_ARGB32).save(&buffer, "PNG");
    pngs.push_back(png);
  }
  const QString icoName = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/kanalkit.ico");
  QFile ico(icoName);
  const QByteArray icoBytes = IconFile(pngs, std::vector<int>(Sizes.begin(), Sizes.end()));
  if (!ico.open(QIODevice::WriteOnly) || ico.write(icoBytes) != icoBytes.size() || !ico.flush()) {
    std::fprintf(stderr, "kanalkit-make-icons: cannot write %s\n", qPrintable(icoName));
    return 1;
  }
  return 0;
}
