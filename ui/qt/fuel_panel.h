#pragma once
// The log window's fuel report below the chart: where the table comes from, the report's
// parameters, the list of refuels and drains and the totals. A click on an event asks the window
// to show it on the chart; any change of table or parameter says the report changed.
#include <QString>
#include <QWidget>
#include <vector>

#include "ui/behaviour/fuel_report_view.h"

class QAbstractTableModel;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QTableView;

namespace zentrel {

class CFuelPanel : public QWidget {
  Q_OBJECT
public:
  CFuelPanel(CFuelReportView& view, QWidget* parent = nullptr);

  QComboBox* SourceBox() const { return source_; }
  QDoubleSpinBox* ParameterBox(int parameter) const { return boxes_[static_cast<size_t>(parameter)]; }
  QTableView* Events() const { return events_; }
  QString Note() const;
  QString Totals() const;
  // Takes a table file (a session or CSV) as the source; false (the user told why) when unusable.
  bool UseTableFile(const QString& path);

signals:
  void ReportChanged();
  void EventChosen(int row);

private:
  void OnSourceChosen(int index);
  void OnParameterEdited(int parameter);
  void Refresh();

  CFuelReportView& view_;
  QComboBox* source_ = nullptr;
  QLabel* note_ = nullptr;
  std::vector<QDoubleSpinBox*> boxes_;
  std::vector<QLabel*> labels_;
  QTableView* events_ = nullptr;
  QAbstractTableModel* eventsModel_ = nullptr;
  QLabel* totals_ = nullptr;
  bool refreshing_ = false;
};

}  // namespace zentrel
