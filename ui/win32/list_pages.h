#pragma once
// The list pages: every valid parameter ("Все параметры") and the 50-point calibration table
// ("Таблица тарировки ДУТ") with its read button.
#include "ui/behaviour/sensor_backend.h"
#include "ui/win32/page.h"
#include "ui/win32/prompts.h"
#include "ui/win32/report_list.h"

namespace zentrel::win32 {

class ListPage : public Page {
public:
  ListPage(const DialogTemplate& tpl, ISensorBackend& sensor, const ListColumns& columns)
      : Page(tpl), sensor_(sensor), columns_(columns) {}
  void UpdatePage(uint32_t bits) override;

protected:
  CustomControl CustomControlOf(int id) const override;
  void OnInitDialog() override;
  void OnLayoutChanged() override { list_.FitColumns(); }
  virtual ListContent Rows() const = 0;
  virtual void UpdateButtons() {}

  ISensorBackend& sensor_;

private:
  const ListColumns& columns_;
  ReportList list_;
};

class AllParamsPage : public ListPage {
public:
  explicit AllParamsPage(ISensorBackend& sensor);

private:
  ListContent Rows() const override;
};

class TablePage : public ListPage {
public:
  TablePage(ISensorBackend& sensor, Prompts& prompts);

private:
  // "Экспорт таблицы...": the sensor's own table to a file of the chosen type.
  void ExportTable();
  Prompts& prompts_;

  ListContent Rows() const override;
  void UpdateButtons() override;
  bool OnCommand(int id, int code, HWND control) override;
};

}  // namespace zentrel::win32
