#pragma once
// CElidedLabel: a one-line label that ends a text too long for it with an ellipsis instead of
// cutting it silently, and then shows the whole text in its tooltip, as the Win32 window's
// labels do. A tooltip given on purpose (setToolTip) outranks the whole text; the rule is
// LabelTooltip's. text() stays the whole text.
#include <QLabel>
#include <QString>

namespace zentrel {

class CElidedLabel : public QLabel {
  Q_OBJECT
public:
  explicit CElidedLabel(const QString& text, QWidget* parent = nullptr);

  bool TextFits() const;
  // What the label draws: the text, or its start and an ellipsis.
  QString ShownText() const;
  // What its tooltip says when the pointer rests on it (empty: none).
  QString ShownTip() const;

  // A whole text has no width of its own to ask for: the template gives the label its place.
  QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;
};

}  // namespace zentrel
