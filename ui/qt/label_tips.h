#pragma once
// CElidedLabel: a one-line label that ends a text too long for it with an ellipsis instead of
// cutting it silently, and then shows the whole text in its tooltip, as the Win32 window's
// labels do. A tooltip given on purpose (setToolTip) outranks the whole text; the rule is
// LabelTooltip's. text() stays the whole text.
#include <QLabel>
#include <QString>
#include <QStringList>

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

// CLinesLabel: a wrapping label (status lines, failure texts) that shows as many lines as its
// height holds; when the text needs more, the last line shown ends with an ellipsis and the
// tooltip has the whole text. The lines are FitToLines', as in the Win32 window.
class CLinesLabel : public QLabel {
  Q_OBJECT
public:
  explicit CLinesLabel(const QString& text, QWidget* parent = nullptr);

  bool TextFits() const;
  // The lines drawn now.
  QStringList ShownLines() const;
  QString ShownTip() const;

protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;
};

}  // namespace zentrel
