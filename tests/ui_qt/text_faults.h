#pragma once
// Whether a window shows its texts whole: every label, button, entry, list row, column header
// and chart label under it, measured with the font it draws in. Each fault names the control,
// its text and what it lacks.
#include <QSize>
#include <QString>
#include <QStringList>

class QWidget;

namespace zentrel::test {

// The smallest pixel height we still call readable on a desktop screen.
constexpr int kReadablePixels = 9;

QString TextOf(const QWidget* w);
// The room a one-widget text needs inside its control (labels, buttons, boxes, entries); empty
// for other kinds.
QSize NeededSize(const QWidget* w, const QString& text);
QString Describe(const QWidget* w, const QString& text);

// Every cut text of `window` and of every visible widget inside it, at any depth: labels, push
// buttons, entries, combo boxes, table cells and headers, list rows (wrapped rows as tall as
// their text), and the labels of charts (a label drawn with "…").
QStringList CutTexts(const QWidget* window);

}  // namespace zentrel::test
