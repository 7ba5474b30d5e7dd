#pragma once
// The two read-only list pages: every parameter the sensor has reported ("Все параметры"), and
// the fuel sensor's 50-point calibration table with the button that reads it. Rows are
// overwritten in place while the number of shown values does not shrink, so a list keeps its
// scroll position across the refreshes that follow every answer.
#include <QTableWidget>
#include <cstdint>
#include <span>

#include "ui/behaviour/list_rules.h"
#include "ui/qt/resizable.h"
#include "ui/behaviour/sensor_backend.h"

namespace zentrel {

// A report-style list: grid lines, whole-row selection, no editing, column widths by weight.
class CWeightedList : public QTableWidget {
  Q_OBJECT
public:
  CWeightedList(std::span<const char* const> titles, std::span<const int> weights, QWidget* parent = nullptr);

  void UpdateColumnWidths();
  // The first column's widest text (title or cell) with the cell's margins.
  int FirstColumnTextWidth() const;
  // Sets the cells of a row, inserting it when the list is shorter.
  void SetRow(int row, const QString& a, const QString& b, const QString& c);
  QString Cell(int row, int column) const;
  // Shows the rows, rebuilding the list only when fewer are valid than it shows.
  void Show(const ListContent& content);
  // Rows as tall as the current font needs.
  void UpdateRowHeight();

protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  std::vector<int> weights_;
};

class CRepListCtrl : public CWeightedList {
  Q_OBJECT
public:
  explicit CRepListCtrl(QWidget* parent = nullptr);
};

class CTarListCtrl : public CWeightedList {
  Q_OBJECT
public:
  explicit CTarListCtrl(QWidget* parent = nullptr);
};

class CRawDlg : public CResizableDialog {
  Q_OBJECT
public:
  explicit CRawDlg(ISensorBackend* sensor, QWidget* parent = nullptr);
  void UpdatePage(uint32_t flags) override;
  void Fill();
  CRepListCtrl* List() const { return list_; }

protected:
  bool OnInitDialog() override;

private:
  ISensorBackend* sensor_;
  CRepListCtrl* list_;
};

class CTarDlg : public CResizableDialog {
  Q_OBJECT
public:
  explicit CTarDlg(ISensorBackend* sensor, QWidget* parent = nullptr);
  void UpdatePage(uint32_t flags) override;
  void Fill();
  void UpdateButton();
  void OnReadTable();
  // "Экспорт таблицы...": the sensor's own table to a file of the chosen type.
  void OnExportTable();
  CTarListCtrl* List() const { return list_; }

protected:
  bool OnInitDialog() override;

private:
  ISensorBackend* sensor_;
  CTarListCtrl* list_;
};

}  // namespace zentrel
