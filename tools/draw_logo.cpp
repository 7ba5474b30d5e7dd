// Draws the program's logo (591 x 591, transparent background) into the PNG files that
// ui/resources/ui.qrc embeds. Not part of the build; run it by hand when the picture changes:
//   g++ -std=c++20 -fPIC draw_logo.cpp $(pkg-config --cflags --libs Qt6Gui) -o draw_logo
//   QT_QPA_PLATFORM=offscreen ./draw_logo ../ui/resources/logo.png
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const int size = 591;
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QPointF c(size / 2.0, size / 2.0);

  // Outer ring: a soft blue disc with a darker rim.
  QRadialGradient disc(c, 290, QPointF(c.x() - 80, c.y() - 100));
  disc.setColorAt(0.0, QColor(120, 190, 255));
  disc.setColorAt(1.0, QColor(20, 70, 150));
  p.setPen(QPen(QColor(10, 40, 90), 14));
  p.setBrush(disc);
  p.drawEllipse(c, 280, 280);

  // Gauge scale: ticks on the upper arc, from empty (left) to full (right).
  p.setPen(QPen(QColor(255, 255, 255, 220), 10, Qt::SolidLine, Qt::RoundCap));
  for (int i = 0; i <= 10; ++i) {
    double a = (210.0 - i * 24.0) * M_PI / 180.0;
    double r1 = i % 5 == 0 ? 190 : 215;
    p.drawLine(QPointF(c.x() + r1 * std::cos(a), c.y() - r1 * std::sin(a)),
               QPointF(c.x() + 245 * std::cos(a), c.y() - 245 * std::sin(a)));
  }

  // A fuel drop in the middle, half filled.
  QPainterPath drop;
  drop.moveTo(c.x(), c.y() - 150);
  drop.cubicTo(c.x() + 40, c.y() - 80, c.x() + 120, c.y() + 10, c.x() + 120, c.y() + 80);
  drop.arcTo(QRectF(c.x() - 120, c.y() - 40, 240, 240), 0, -180);
  drop.cubicTo(c.x() - 120, c.y() + 10, c.x() - 40, c.y() - 80, c.x(), c.y() - 150);
  p.setPen(QPen(QColor(255, 255, 255), 12));
  p.setBrush(QColor(255, 255, 255, 60));
  p.drawPath(drop);
  p.save();
  p.setClipPath(drop);
  QLinearGradient fuel(QPointF(c.x(), c.y() + 20), QPointF(c.x(), c.y() + 200));
  fuel.setColorAt(0.0, QColor(255, 200, 40));
  fuel.setColorAt(1.0, QColor(230, 120, 0));
  p.fillRect(QRectF(c.x() - 130, c.y() + 40, 260, 200), fuel);
  p.restore();

  // Needle pointing at three quarters.
  double a = (210.0 - 7.5 * 24.0) * M_PI / 180.0;
  p.setPen(QPen(QColor(230, 40, 40), 12, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(c, QPointF(c.x() + 200 * std::cos(a), c.y() - 200 * std::sin(a)));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(40, 40, 40));
  p.drawEllipse(c, 22, 22);
  p.end();
  return image.save(argc > 1 ? argv[1] : "logo.png") ? 0 : 1;
}
