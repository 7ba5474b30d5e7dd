#include "ui/qt/label_tips.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>
#include <algorithm>

#include "ui/behaviour/label_tips.h"
#include "ui/behaviour/text_lines.h"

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

namespace {

// Shows `tip` for a tooltip event, or none when it is empty.
bool ShowTip(QEvent* event, const QString& tip, QWidget* widget) {
  if (tip.isEmpty()) {
    QToolTip::hideText();
    event->ignore();
  } else {
    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), tip, widget);
  }
  return true;
}

FittedLines LinesOf(const QLabel& label) {
  const QRect room = label.contentsRect().adjusted(label.margin(), label.margin(), -label.margin(), -label.margin());
  const QFontMetrics metrics = label.fontMetrics();
  return FitToLines(label.text().toStdString(), room.width(), LinesThatFit(room.height(), metrics.lineSpacing()),
                    [&metrics](const std::string& piece) { return metrics.horizontalAdvance(QString::fromStdString(piece)); });
}

}  // namespace

bool CElidedLabel::event(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QLabel::event(event);
  return ShowTip(event, ShownTip(), this);
}

CLinesLabel::CLinesLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setTextFormat(Qt::PlainText);
  setWordWrap(true);
}

bool CLinesLabel::TextFits() const { return LinesOf(*this).whole; }

QStringList CLinesLabel::ShownLines() const {
  QStringList lines;
  for (const std::string& line : LinesOf(*this).lines) lines << QString::fromStdString(line);
  return lines;
}

QString CLinesLabel::ShownTip() const {
  return QString::fromStdString(LabelTooltip(toolTip().toStdString(), text().toStdString(), TextFits()));
}

void CLinesLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  drawFrame(&painter);
  const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
  style()->drawItemText(&painter, area, static_cast<int>(alignment()), palette(), isEnabled(),
                        ShownLines().join(QLatin1Char('\n')), foregroundRole());
}

bool CLinesLabel::event(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QLabel::event(event);
  return ShowTip(event, ShownTip(), this);
}

}  // namespace zentrel
