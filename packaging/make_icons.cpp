// kanalkit-make-icons: writes the program's window icon as the PNG files of the desktop icon
// theme, so the menu entry shows the same drawing as the window.
//   kanalkit-make-icons OUT_DIR   writes OUT_DIR/<size>/kanalkit.png for 16, 32, 48, 64, 128, 256
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <array>
#include <cstdio>

#include "platform/qt/program_icon.h"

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
  }
  return 0;
}
