// Scales the program's logo to the square sizes of the freedesktop hicolor icon theme, as
// OUT/hicolor/NxN/apps/NAME.png, so the desktop entry finds an icon at every size a launcher asks
// for. Run by the build; the logo in ui/resources stays the one picture to edit.
//   make_icons LOGO.png OUTDIR NAME SIZE...
#include <QDir>
#include <QImage>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: make_icons LOGO.png OUTDIR NAME SIZE...\n");
    return 2;
  }
  QImage logo(QString::fromLocal8Bit(argv[1]));
  if (logo.isNull()) {
    std::fprintf(stderr, "make_icons: cannot read %s\n", argv[1]);
    return 1;
  }
  logo = logo.convertToFormat(QImage::Format_ARGB32);
  // A logo that is not square is centred on a transparent square, never stretched.
  const int side = std::max(logo.width(), logo.height());
  if (logo.width() != logo.height()) {
    QImage square(side, side, QImage::Format_ARGB32);
    square.fill(Qt::transparent);
    for (int y = 0; y < logo.height(); ++y) {
      for (int x = 0; x < logo.width(); ++x) {
        square.setPixel(x + (side - logo.width()) / 2, y + (side - logo.height()) / 2, logo.pixel(x, y));
      }
    }
    logo = square;
  }
  const QString out = QString::fromLocal8Bit(argv[2]);
  const QString name = QString::fromLocal8Bit(argv[3]);
  for (int i = 4; i < argc; ++i) {
    char* end = nullptr;
    const long size = std::strtol(argv[i], &end, 10);
    if (*end != 0 || size < 8 || size > 1024) {
      std::fprintf(stderr, "make_icons: bad size %s\n", argv[i]);
      return 2;
    }
    const QString dir = QString("%1/hicolor/%2x%2/apps").arg(out).arg(size);
    if (!QDir().mkpath(dir)) {
      std::fprintf(stderr, "make_icons: cannot create %s\n", qPrintable(dir));
      return 1;
    }
    const QImage icon = logo.scaled(static_cast<int>(size), static_cast<int>(size), Qt::KeepAspectRatio,
                                    Qt::SmoothTransformation);
    const QString file = QString("%1/%2.png").arg(dir, name);
    if (!icon.save(file, "PNG")) {
      std::fprintf(stderr, "make_icons: cannot write %s\n", qPrintable(file));
      return 1;
    }
  }
  return 0;
}
