#pragma once
// CTankWindow: the tank calibration window. It only renders TankWindowController: the entries,
// the status line, the level over time and the litres-against-level curve (drawn here), the
// points and the checks; every action goes to the controller.
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "ui/behaviour/tank_window_controller.h"
#include "ui/qt/resizable.h"

class QLabel;
class QListWidget;

namespace zentrel {

// The level over time with the captured points marked.
class CTankLevelChart : public QWidget {
  Q_OBJECT
public:
  explicit CTankLevelChart(QWidget* parent = nullptr) : QWidget(parent) {}
  void SetData(const TankChartData& data);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  TankChartData data_;
};

// Litres against level, as the table grows.
class CTankCurveChart : public QWidget {
  Q_OBJECT
public:
  explicit CTankCurveChart(QWidget* parent = nullptr) : QWidget(parent) {}
  void SetData(const TankChartData& data);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  TankChartData data_;
};

class CTankWindow : public CResizableDialog, private ITankWindowView {
  Q_OBJECT
public:
  CTankWindow(ISensorBackend& sensor, TankWindowOptions options, QWidget* parent = nullptr);
  ~CTankWindow() override;

  TankWindowController& Controller() { return *controller_; }
  // The state machine's notice, handed on by the main window.
  void OnNotice(uint32_t bits) { controller_->OnNotice(bits); }
  QListWidget* Points() const { return points_; }
  QListWidget* Checks() const { return checks_; }
  CTankLevelChart* LevelChart() const { return levelChart_; }
  CTankCurveChart* CurveChart() const { return curveChart_; }
  // Whether the status line shows the capture cue now.
  bool CueShown() const { return cueTimer_.isActive(); }

protected:
  bool OnInitDialog() override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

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

  // Space and Enter as the controller takes them; true when consumed.
  bool TakeKey(const QKeyEvent& event);
  void Connect(int id, void (TankWindowController::*action)());
  void ShowCue(bool on);

  CTankLevelChart* levelChart_;
  CTankCurveChart* curveChart_;
  QListWidget* points_;
  QListWidget* checks_;
  std::unique_ptr<TankWindowController> controller_;
  QTimer cueTimer_;
  bool fillingPoints_ = false;
  bool closed_ = false;
};

}  // namespace zentrel
