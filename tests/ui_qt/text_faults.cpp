/*
 * Reports texts a window draws too small or cut short. CutTexts takes every visible, sized widget
 * under the window that shares its top-level and hands it to WidgetFaults. WidgetFaults picks a
 * check by kind: combo boxes against their edit field, item views cell by cell plus table headers,
 * charts by ellipses in their labels, and every other kind by TextOf and NeededSize against its
 * own size plus a font floor. Every fault is one line of text, most of them ending in Describe's
 * summary.
 */
#include "text_faults.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTableView>
#include <algorithm>

namespace zentrel::test {

// Builds a line such as "QPushButton "OK" 75x23 font 12px": class, text, current size and the
// pixel size of the widget's font.
QString Describe(const QWidget* w, const QString& text) {
  return QStringLiteral("%1 \"%2\" %3x%4 font %5px")
      .arg(QString::fromUtf8(w->metaObject()->className()), text)
      .arg(w->width())
      .arg(w->height())
      .arg(QFontInfo(w->font()).pixelSize());
}

// Returns an empty string for any other kind of widget, and the callers read that as nothing to
// measure.
QString TextOf(const QWidget* w) {
  if (auto* l = qobject_cast<const QLabel*>(w)) return l->text();
  if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
  if (auto* g = qobject_cast<const QGroupBox*>(w)) return g->title();
  if (auto* e = qobject_cast<const QLineEdit*>(w)) return e->text();
  return QString();
}

QSize NeededSize(const QWidget* w, const QString& text) {
  const QFontMetrics fm(w->font());
  // Lines broken on purpose are measured as lines; a single line by its advance.
  const bool lines = text.contains(QLatin1Char('\n'));
  // With flags 0 the bounding rectangle keeps each newline as its own line, so the widest line
  // gives the width and the line count gives the height.
  const int textWidth = lines ? fm.boundingRect(QRect(), 0, text).width() : fm.horizontalAdvance(text);
  const int textHeight = lines ? fm.boundingRect(QRect(), 0, text).height() : fm.height();
  const QStyle* style = w->style();
  if (auto* l = qobject_cast<const QLabel*>(w)) {
    const int frame = 2 * l->frameWidth() + 2 * l->margin();
    // A word-wrapped label never fails on width (0); its height is what the label needs at its
    // present width.
    if (l->wordWrap()) return QSize(0, l->heightForWidth(l->width()));
    return QSize(textWidth + frame, textHeight + frame);
  }
  if (qobject_cast<const QRadioButton*>(w) || qobject_cast<const QCheckBox*>(w)) {
    const bool radio = qobject_cast<const QRadioButton*>(w) != nullptr;
    const int indicator = style->pixelMetric(radio ? QStyle::PM_ExclusiveIndicatorWidth : QStyle::PM_IndicatorWidth,
                                             nullptr, w);
    const int spacing = style->pixelMetric(radio ? QStyle::PM_RadioButtonLabelSpacing : QStyle::PM_CheckBoxLabelSpacing,
                                           nullptr, w);
    const int indicatorHeight = style->pixelMetric(
        radio ? QStyle::PM_ExclusiveIndicatorHeight : QStyle::PM_IndicatorHeight, nullptr, w);
    // The width is indicator, spacing and text side by side, for example 13 + 4 + 50 = 67; the
    // height is the taller of indicator and text.
    return QSize(indicator + spacing + textWidth, std::max(indicatorHeight, fm.height()));
  }
  if (auto* b = qobject_cast<const QPushButton*>(w)) {
    const int frame = 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, w);
    const int arrow = b->menu() ? style->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, w) : 0;
    // The frame counts on both sides, plus 4 px of slack and room for the menu arrow when the
    // button has a menu.
    return QSize(textWidth + frame + 4 + arrow, fm.height() + frame);
  }
  if (qobject_cast<const QGroupBox*>(w)) return QSize(textWidth + 8, fm.height());
  if (qobject_cast<const QLineEdit*>(w)) return QSize(textWidth + 6, fm.height() + 2);
  return QSize();
}

namespace {

// Measures only the current text, against the edit-field rectangle the style gives for this box,
// so it reports at most one fault.
QStringList ComboFaults(const QComboBox* box) {
  QStyleOptionComboBox opt;
  opt.initFrom(box);
  opt.currentText = box->currentText();
  const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, box);
  if (box->fontMetrics().horizontalAdvance(box->currentText()) <= field.width()) return {};
  return {QStringLiteral("cut (field %1 px): ").arg(field.width()) + Describe(box, box->currentText())};
}

QStringList HeaderFaults(const QHeaderView* header) {
  QStringList faults;
  // The header margin is applied on both sides of each title.
  const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
  const QFontMetrics fm(header->font());
  for (int section = 0; section < header->count(); ++section) {
    if (header->isSectionHidden(section)) continue;
    const QString title = header->model()->headerData(section, header->orientation()).toString();
    const int need = fm.horizontalAdvance(title) + margin;
    if (need > header->sectionSize(section))
      faults << QStringLiteral("header cut (needs %1, has %2): \"%3\"").arg(need).arg(header->sectionSize(section)).arg(title);
  }
  return faults;
}

// The text of a cell fits its cell: one line across its column, or wrapped lines down its row.
QString CellFault(const QAbstractItemView* view, const QModelIndex& index, const QRect& cell) {
  const QString text = index.data().toString();
  if (text.isEmpty()) return {};
  // The focus-frame margin plus one pixel is counted on each side of the cell.
  const int margin = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
  const QFontMetrics fm(view->font());
  const int room = cell.width() - margin;
  const bool wraps = [&] {
    if (auto* table = qobject_cast<const QTableView*>(view)) return table->wordWrap();
    if (auto* list = qobject_cast<const QListView*>(view)) return list->wordWrap();
    return false;
  }();
  QSize need(fm.horizontalAdvance(text), fm.height());
  // For wrapped text the width is kept at least 1 even when the cell is narrower than its margins,
  // and the height limit is large enough that the measured height is never clipped.
  if (wraps) need = fm.boundingRect(QRect(0, 0, std::max(room, 1), 100000), Qt::TextWordWrap, text).size();
  if (need.width() <= room && need.height() <= cell.height()) return {};
  return QStringLiteral("cell cut (needs %1x%2, has %3x%4): \"%5\"")
      .arg(need.width()).arg(need.height()).arg(room).arg(cell.height()).arg(text);
}

QStringList ItemViewFaults(const QAbstractItemView* view) {
  QStringList faults;
  const QAbstractItemModel* model = view->model();
  // A view without a model has nothing to measure and reports no faults.
  if (!model) return faults;
  auto* table = qobject_cast<const QTableView*>(view);
  if (table) {
    if (table->horizontalHeader()->isVisible()) faults << HeaderFaults(table->horizontalHeader());
  }
  // The rows a technician sees first are enough: every row of a list is made alike.
  const int rows = std::min(model->rowCount(), 200);
  const int viewportWidth = view->viewport()->width();
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < model->columnCount(); ++column) {
      if (table && table->isColumnHidden(column)) continue;
      const QModelIndex index = model->index(row, column);
      QRect cell = view->visualRect(index);
      // Table cells take their size from column width and row height, so a row scrolled out of
      // view is still measured at full size.
      if (table) cell = QRect(0, 0, table->columnWidth(column), table->rowHeight(row));
      // A list row wider than the list would need sideways scrolling to be read.
      else cell.setWidth(std::min(cell.width(), viewportWidth));
      const QString fault = CellFault(view, index, cell);
      // Each fault is prefixed with the view's class and its row number.
      if (!fault.isEmpty()) faults << QString::fromUtf8(view->metaObject()->className()) + QStringLiteral(" row %1: ").arg(row) + fault;
    }
  }
  return faults;
}

QStringList ChartFaults(const QChartView* view) {
  QStringList faults;
  // Graphics items are not QObjects, so the text kinds are told apart with dynamic_cast.
  for (const QGraphicsItem* item : view->scene()->items()) {
    if (!item->isVisible()) continue;
    QString text;
    if (auto* t = dynamic_cast<const QGraphicsTextItem*>(item)) text = t->toPlainText();
    if (auto* t = dynamic_cast<const QGraphicsSimpleTextItem*>(item)) text = t->text();
    // A real ellipsis (U+2026) or three dots in a visible label counts as cut, even when those
    // dots are part of the label's own text.
    if (text.contains(QChar(0x2026)) || text.contains(QStringLiteral("...")))
      faults << QStringLiteral("chart label cut: \"%1\"").arg(text);
  }
  return faults;
}

QStringList WidgetFaults(const QWidget* w) {
  if (qobject_cast<const QHeaderView*>(w)) return {};  // measured with its table
  // Combo boxes, item views and charts return from their own checks alone, without the font-size
  // test applied below.
  if (auto* box = qobject_cast<const QComboBox*>(w)) return ComboFaults(box);
  if (auto* view = qobject_cast<const QAbstractItemView*>(w)) return ItemViewFaults(view);
  if (auto* chart = qobject_cast<const QChartView*>(w)) return ChartFaults(chart);
  QStringList faults;
  const QString text = TextOf(w);
  if (text.isEmpty()) return faults;
  // For example, a font of 8 px falls under kReadablePixels (9) and is reported as too small.
  if (QFontInfo(w->font()).pixelSize() < kReadablePixels) faults << QStringLiteral("too small: ") + Describe(w, text);
  const QSize need = NeededSize(w, text);
  // The text counts as cut when it lacks room in either direction.
  if (need.width() > w->width() || need.height() > w->height())
    faults << QStringLiteral("cut (needs %1x%2): ").arg(need.width()).arg(need.height()) + Describe(w, text);
  return faults;
}

}  // namespace

QStringList CutTexts(const QWidget* window) {
  QStringList faults;
  for (const QWidget* w : window->findChildren<QWidget*>()) {
    // isVisibleTo judges visibility relative to the window, so it works even when the window
    // itself is hidden; widgets with no area are skipped.
    if (!w->isVisibleTo(window) || w->width() <= 0 || w->height() <= 0) continue;
    // A spin box's own entry is measured as an entry; the combo box's list pops up only when opened.
    if (w->window() != window) continue;
    faults << WidgetFaults(w);
  }
  return faults;
}

}  // namespace zentrel::test
