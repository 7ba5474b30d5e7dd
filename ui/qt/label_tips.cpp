#include "ui/qt/label_tips.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>
#include <algorithm>

#include "ui/behaviour/label_tips.h"

namespace zentrel {

CElidedLabel::CElidedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setTextFormat(Qt::PlainText);
}

bool CElidedLabel::TextFits() const {
  return fontMetrics().horizontalAdvance(text()) <= contentsRect().width() - 2 * margin();
}

QString CElidedLabel::ShownText() const {
  if (TextFits()) return text();
  return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width() - 2 * margin());
}

QString CElidedLabel::ShownTip() const {
  return QString::fromStdString(LabelTooltip(toolTip().toStdString(), text().toStdString(), TextFits()));
}

QSize CElidedLabel::minimumSizeHint() const {
  const QSize whole = QLabel::minimumSizeHint();
  return {std::min(whole.width(), fontMetrics().horizontalAdvance(QStringLiteral("…")) + 2 * margin()),
          whole.height()};
}

void CElidedLabel::paintEvent(QPaintEvent* event) {
  if (TextFits()) {
    QLabel::paintEvent(event);
    return;
  }
  QPainter painter(this);
  drawFrame(&painter);
  const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
  style()->drawItemText(&painter, area, static_cast<int>(alignment()), palette(), isEnabled(), ShownText(),
                        foregroundRole());
}

bool CElidedLabel::event(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QLabel::event(event);
  const QString tip = ShownTip();
  if (tip.isEmpty()) {
    QToolTip::hideText();
    event->ignore();
  } else {
    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), tip, this);
  }
  return true;
}

}  // namespace zentrel
