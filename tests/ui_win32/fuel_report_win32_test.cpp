// The Windows log window's fuel report: litres on the chart with the level on the other side,
// the events list zooming the chart, the table-source choice, a parameter typed in, and the
// report saved as CSV with the chart's picture beside it.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cwchar>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/file.h"
#include "foundation/wide_text.h"
#include "ui/behaviour/fuel_report_view.h"
#include "ui/win32/log_window.h"
#include "window_fixture.h"
#include "tests/ui_behaviour/refuel_drain_log.h"

namespace zentrel::win32 {
namespace {

// Two hours at 1000 units, a refuel to 3000, two hours, a drain to 2500, two hours.
LogViewData StoryLog(tank::CalibrationTable table) { return zentrel::testing::RefuelDrainLog(60, std::move(table)); }

// Ten level units a litre: level 4000 is 400 litres, so a level of 1000 reads as 100 litres.
const tank::CalibrationTable kTenUnitsALitre{{0, 0}, {4000, 400}};

// A temporary folder made with the given prefix and removed with everything in it at destruction;
// the error_code form of remove_all keeps a failed removal from throwing.
class Folder {
public:
  Folder() : path_(MakeTemporaryFolder("zentrel-fuelwin-")) {}
  ~Folder() {
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(WideFromUtf8(path_)), ignored);
  }
  // A file inside the folder, joined with a backslash as a wide Windows path.
  std::wstring File(const wchar_t* name) const { return WideFromUtf8(path_) + L"\\" + name; }

private:
  std::string path_;
};

// The whole file read in binary, so line ends arrive unchanged; a file that cannot be opened reads
// as an empty string.
std::string ReadFile(const std::wstring& path) {
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class FuelReportWin32 : public test::WindowTest {
protected:
  // The test's own model and report view are built from the same log and table as the window, so
  // their results are what the window must show; the pointer is moved to the screen's corner first
  // so it hovers over nothing.
  void Open(tank::CalibrationTable table) {
    data = StoryLog(table);
    log = std::make_unique<CLogViewModel>(data);
    fuel = std::make_unique<CFuelReportView>(*log, table);
    window = ShowLogWindow(nullptr, data);
    ASSERT_NE(window, nullptr);
    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
    Pump();
  }
  void TearDown() override {
    if (window && IsWindow(window)) DestroyWindow(window);
    WindowTest::TearDown();
  }
  // A failed query is recorded as a test failure and gives an empty view.
  LogWindowView View() const {
    LogWindowView v;
    EXPECT_TRUE(QueryLogWindow(window, v));
    return v;
  }
  // Text of one cell of the events list, cut at 127 characters by the buffer.
  std::wstring Cell(int row, int column) const {
    wchar_t text[128] = {};
    ListView_GetItemText(View().fuelEventsList, row, column, text, 128);
    return text;
  }

  LogViewData data;
  std::unique_ptr<CLogViewModel> log;
  std::unique_ptr<CFuelReportView> fuel;
  HWND window = nullptr;
};

TEST_F(FuelReportWin32, TheEventsListAndTotalsAreTheReportsAndAClickZoomsToAnEvent) {
  Open(kTenUnitsALitre);
  if (IsSkipped()) return;
  const LogWindowView v = View();
  ASSERT_EQ(v.fuelEvents, 2u);
  EXPECT_EQ(Cell(0, 0), L"Заправка");
  // The drain from 3000 to 2500 is 500 units, at ten a litre -50 litres, in column 5 of the second
  // row.
  EXPECT_EQ(Cell(1, 5), L"-50");
  EXPECT_EQ(Utf8FromWide(v.fuelTotals), fuel->Totals());
  EXPECT_EQ(Utf8FromWide(v.fuelNote), fuel->SourceNote());
  EXPECT_EQ(SendMessageW(v.fuelSource, CB_GETCURSEL, 0, 0), static_cast<LRESULT>(FuelTableSource::Sensor));
  // The events list's row chosen as a click chooses it: the chart shows that event.
  ListView_SetItemState(v.fuelEventsList, 1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  Pump();
  // The chart must show the event's span to within 1 at each end.
  const TimeSpan expected = fuel->EventSpan(1);
  EXPECT_NEAR(View().visibleStart, expected.start, 1);
  EXPECT_NEAR(View().visibleEnd, expected.end, 1);
}

TEST_F(FuelReportWin32, ATableFileOrNoneChangesTheReport) {
  Open(kTenUnitsALitre);
  if (IsSkipped()) return;
  Folder dir;
  {
    std::ofstream out(std::filesystem::path(dir.File(L"бак.csv")));
    // This table has five units a litre, so the refuel from 1000 to 3000 is 2000 units, +400
    // litres.
    out << "level,litres\n0,0\n4000,800\n";
  }
  ASSERT_TRUE(UseFuelTableFile(window, dir.File(L"бак.csv")));
  EXPECT_EQ(View().fuelNote, L"Объём по таблице из файла бак.csv (2 точки).");
  EXPECT_EQ(Cell(0, 5), L"+400");
  EXPECT_EQ(SendMessageW(View().fuelSource, CB_GETCURSEL, 0, 0), static_cast<LRESULT>(FuelTableSource::File));

  // "Без таблицы" chosen in the combo box, as the user does.
  const HWND source = View().fuelSource;
  // CB_SETCURSEL does not notify the parent, so the CBN_SELCHANGE a user's choice produces is sent
  // by hand next.
  SendMessageW(source, CB_SETCURSEL, static_cast<WPARAM>(FuelTableSource::None), 0);
  SendMessageW(window, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(source), CBN_SELCHANGE), reinterpret_cast<LPARAM>(source));
  Pump();
  EXPECT_NE(View().fuelNote.find(L"в единицах датчика"), std::wstring::npos);
  // Without a table the refuel is reported in sensor units: 3000 - 1000 = +2000.
  EXPECT_EQ(Cell(0, 5), L"+2000");
}

TEST_F(FuelReportWin32, ATypedParameterIsTakenWhenItsBoxIsLeft) {
  Open(kTenUnitsALitre);
  if (IsSkipped()) return;
  // The parameter boxes are the window's EDIT controls, in the order of the parameters.
  std::vector<HWND> boxes;
  // Children are walked in z-order, which gives the boxes in the order the window created them.
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t cls[16] = {};
    GetClassNameW(child, cls, 16);
    if (_wcsicmp(cls, L"Edit") == 0) boxes.push_back(child);
  }
  ASSERT_EQ(boxes.size(), static_cast<size_t>(CFuelReportView::kParameterCount));
  EXPECT_EQ(WindowTextW(boxes[CFuelReportView::MinVolume]), L"10");
  // With the smallest volume at 60 litres the 50-litre drain no longer counts, leaving only the
  // refuel as an event.
  SetWindowTextW(boxes[CFuelReportView::MinVolume], L"60");
  SendMessageW(window, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(boxes[0]), EN_KILLFOCUS), reinterpret_cast<LPARAM>(boxes[0]));
  Pump();
  EXPECT_EQ(View().fuelEvents, 1u);
}

TEST_F(FuelReportWin32, TheReportIsSavedAsCsvWithThePictureBesideIt) {
  Open(kTenUnitsALitre);
  if (IsSkipped()) return;
  Folder dir;
  // Saving the CSV also writes the chart as a PNG of the same name beside it, the two checked
  // next.
  ASSERT_TRUE(SaveFuelReportAs(window, dir.File(L"отчёт.csv")));
  EXPECT_EQ(ReadFile(dir.File(L"отчёт.csv")), fuel->ReportCsv());
  // Bytes 1 to 3 of every PNG file are "PNG", after the signature's first byte.
  EXPECT_EQ(ReadFile(dir.File(L"отчёт.png")).substr(1, 3), "PNG");
  EXPECT_FALSE(SaveFuelReportAs(window, dir.File(L"no\\such\\folder\\r.csv")));
}

TEST_F(FuelReportWin32, TheReportPageHasTheEventsTheWindowShows) {
  Open(kTenUnitsALitre);
  if (IsSkipped()) return;
  Folder dir;
  ASSERT_TRUE(SaveFuelPageAs(window, dir.File(L"отчёт.html")));
  const std::string html = ReadFile(dir.File(L"отчёт.html"));
  EXPECT_NE(html.find("<svg"), std::string::npos);
  EXPECT_NE(html.find("<tr class=\"refuel\">"), std::string::npos);
  EXPECT_NE(html.find("<tr class=\"drain\">"), std::string::npos);
  EXPECT_NE(html.find("по таблице датчика"), std::string::npos);
  EXPECT_FALSE(SaveFuelPageAs(window, dir.File(L"no\\such\\folder\\r.html")));
}

}  // namespace
}  // namespace zentrel::win32
