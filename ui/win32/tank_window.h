#pragma once
// The tank calibration window on Windows. It only renders TankWindowController: the entries, the
// status line, the level over time and the litres-against-level curve (drawn with GDI), the points
// and the checks; every action goes to the controller. Top-level, owned by the main window.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/behaviour/tank_window_controller.h"
#include "ui/win32/prompts.h"
#include "ui/win32/resizable.h"

namespace zentrel::win32 {

class TankWindow : public ResizableDialog, private ITankWindowView {
public:
  TankWindow(ISensorBackend& sensor, TankWindowOptions options);
  ~TankWindow() override;

  HWND Create(HWND owner);
  bool IsOpen() const { return Hwnd() && IsWindow(Hwnd()); }
  TankWindowController& Controller() { return *controller_; }
  // The state machine's notice, handed on by the main window.
  void OnNotice(uint32_t bits) { controller_->OnNotice(bits); }
  // Before the dialog keyboard: Space and Enter go to the controller; true when consumed.
  bool PreTranslate(const MSG& msg);
  const TankChartData& Chart() const { return chart_; }

protected:
  CustomControl CustomControlOf(int id) const override;
  void OnInitDialog() override;
  bool OnCommand(int id, int code, HWND control) override;
  INT_PTR OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;
  // The checks' rows wrap anew at the list's new width.
  void OnLayoutChanged() override;

private:
  // ITankWindowView.
  void SetText(int id, const std::string& text) override;
  std::string Text(int id) const override;
  void SetEnabled(int id, bool enabled) override;
  void SetVisible(int id, bool visible) override;
  void ShowPoints(const std::vector<std::string>& rows, std::optional<size_t> selected) override;
  void ShowChecks(const std::vector<std::string>& rows) override;
  void ShowCharts(const TankChartData& data) override;
  void CaptureCue() override;
  void Inform(const std::string& text) override;
  void InformDone(const std::string& text) override;
  std::string AskTableFileName(const std::string& proposedName, size_t& typeIndex, std::string& shownPath) override;
  bool AskCertificateFields(tank::TankIdentity& identity) override;
  std::string AskDocumentFileName(const std::string& proposedName, std::string& shownPath) override;
  void OfferToOpen(const std::string& text, std::function<void()> open) override;

  void Close();

  std::unique_ptr<TankWindowController> controller_;
  Prompts prompts_;
  TankChartData chart_;
  std::vector<std::string> checks_;  // as the checks list shows them
  HBRUSH cueBrush_ = nullptr;
  bool cueShown_ = false;
  SIZE minimum_{};
  bool closed_ = false;
};

}  // namespace zentrel::win32
