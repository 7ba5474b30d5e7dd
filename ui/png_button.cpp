#include "ui/png_button.h"

#include <QFile>
#include <QPainter>
#include <cerrno>

static void RegisterUiResources() { Q_INIT_RESOURCE(ui); }

namespace zentrel {

QString PngResourcePath(int resourceId) { return QStringLiteral(":/png/%1").arg(resourceId); }
QString IconResourcePath(int resourceId) { return QStringLiteral(":/icon/%1").arg(resourceId); }

void InitUiResources() {
  static bool done = false;
  if (!done) {
    RegisterUiResources();
    done = true;
  }
}

QRect FitImageRect(const QRect& item, const QSize& imageSize, float pixelAspect) {
  QRect dest = item;
  if (imageSize.isEmpty() || item.height() <= 0 || item.width() <= 0 || !(pixelAspect > 0)) return dest;
  const int w = item.width(), h = item.height();
  float buttonAspect = static_cast<float>(w) / static_cast<float>(h);
  float corrected = buttonAspect / pixelAspect;
  float imageAspect = static_cast<float>(imageSize.width()) / static_cast<float>(imageSize.height());
  if (corrected > imageAspect) {
    int dw = static_cast<int>(static_cast<double>(static_cast<float>(h) * imageAspect) + 0.5);
    dest.setLeft(item.left() + (w - dw) / 2);
    dest.setWidth(dw);
  } else {
    int dh = static_cast<int>(static_cast<double>(static_cast<float>(w) / imageAspect) + 0.5);
    dest.setTop(item.top() + (h - dh) / 2);
    dest.setHeight(dh);
  }
  return dest;
}

CPNGButton::CPNGButton(int resourceId, QWidget* parent) : QAbstractButton(parent) {
  InitUiResources();
  // The whole picture is decoded here, so nothing refers to the resource bytes afterwards.
  QFile file(PngResourcePath(resourceId));
  QByteArray bytes;
  if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
  if (bytes.isEmpty()) {
    lastError_ = ENOENT;
    return;
  }
  if (!image_.loadFromData(bytes, "PNG")) {
    image_ = QImage();
    lastError_ = EILSEQ;
  }
}

void CPNGButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Button));
  if (image_.isNull()) return;
  float pixelAspect = static_cast<float>(logicalDpiX()) / static_cast<float>(logicalDpiY());
  QRect dest = FitImageRect(rect(), image_.size(), pixelAspect);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(dest, image_);
}

}  // namespace zentrel
