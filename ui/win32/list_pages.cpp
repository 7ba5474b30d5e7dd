#include "ui/win32/list_pages.h"

#include <commctrl.h>

#include "foundation/wide_text.h"
#include "sensor_control/settings.h"
#include "ui/behaviour/notice_rules.h"
#include "ui/behaviour/sensor_backend.h"
#include "ui/behaviour/table_export.h"
#include "ui/win32/table_file_dialog.h"
#include "ui/behaviour/page_rules.h"
#include "ui/win32/control_state.h"

namespace zentrel::win32 {

namespace {

constexpr int kListId = 1228;
constexpr int kReadTableId = 1229;

}  // namespace

CustomControl ListPage::CustomControlOf(int id) const {
  if (id != kListId) return {};
  return {WC_LISTVIEWW, LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER | WS_TABSTOP,
          WS_EX_CLIENTEDGE};
}

void ListPage::OnInitDialog() {
  Page::OnInitDialog();
  list_.Attach(Item(kListId), columns_);
  list_.Show(Rows());
  UpdateButtons();
}

void ListPage::UpdatePage(uint32_t bits) {
  const PageRefresh refresh = PageRefreshFor(bits);
  if (refresh.reloadValues) list_.Show(Rows());
  if (refresh.updateButtons || refresh.reloadValues) UpdateButtons();
}

AllParamsPage::AllParamsPage(ISensorBackend& sensor) : ListPage(kRawTemplate, sensor, kParameterListColumns) {}

ListContent AllParamsPage::Rows() const { return ParameterListRows(sensor_.Params()); }

TablePage::TablePage(ISensorBackend& sensor, Prompts& prompts)
    : ListPage(kTarTemplate, sensor, kTableColumns), prompts_(prompts) {}

ListContent TablePage::Rows() const { return CalibrationTableRows(sensor_.Params()); }

void TablePage::UpdateButtons() {
  SetControlEnabled(Item(kReadTableId), PageButtonsEnabled(ControlState(sensor_)));
  SetControlEnabled(Item(kIdExportTable), SensorTableExportable(sensor_.Params()));
}

void TablePage::ExportTable() {
  if (!SensorTableExportable(sensor_.Params())) return;
  size_t type = 0;
  const std::wstring path = AskTableFileName(Hwnd(), SensorTableFileName(AppSettings().sensorId), type);
  if (path.empty()) return;
  const std::string utf8 = Utf8FromWide(path);
  prompts_.Inform(ExportSensorTable(utf8, utf8, sensor_.Params(), type).text);
}

bool TablePage::OnCommand(int id, int code, HWND) {
  if (id == kIdExportTable && code == BN_CLICKED) {
    ExportTable();
    return true;
  }
  if (id != kReadTableId || code != BN_CLICKED) return false;
  RunReadTable(sensor_);
  return true;
}

}  // namespace zentrel::win32
