#pragma once
// The two parameter pages: settings of a fuel level sensor (algorithm, range, smoothing, thermal
// compensation, empty and full tank calibration) and of a tilt-angle sensor (work mode,
// calibration levels, times, horizon). Each mirrors a few values of the sensor data and asks the
// state machine to send the matching command; every command needs the state Ready.
#include <cstdint>

#include "ui/resizable.h"
#include "ui/sensor_backend.h"

namespace zentrel {

class CMainParamDlg : public CResizableDialog {
  Q_OBJECT
public:
  explicit CMainParamDlg(ISensorBackend* sensor, QWidget* parent = nullptr);

  void UpdatePage(uint32_t flags) override;
  void LoadFromValues();
  // False (nothing stored) when an entry is empty or too large; the field then gets the focus.
  bool StoreToValues();
  void EnableButtons();

  void OnRead();
  void OnWrite();
  void OnManualCalibration();
  void OnEmptyTank();
  void OnFullTank();

protected:
  bool OnInitDialog() override;

private:
  bool TakeControls();
  void PutControls();

  ISensorBackend* sensor_;
  int algorithm_ = 0;
  int range_ = 0;
  int smoothing_ = 0;
  int thermal_ = 0;
  int empty_ = 0;
  int full_ = 0;
};

class CDuParamDlg : public CResizableDialog {
  Q_OBJECT
public:
  explicit CDuParamDlg(ISensorBackend* sensor, QWidget* parent = nullptr);

  void UpdatePage(uint32_t flags) override;
  void LoadFromValues();
  bool StoreToValues();
  void EnableButtons();

  void OnRead();
  void OnWriteMode();
  void OnWriteCalibration();
  void OnWriteTimes();
  void OnHorizon();

protected:
  bool OnInitDialog() override;

private:
  bool TakeControls();
  void PutControls();
  void StoreAndSend(int kind);

  ISensorBackend* sensor_;
  int mode_ = 0;
  int lower_ = 0;
  int upper_ = 0;
  int onTime_ = 0;
  int offTime_ = 0;
};

}  // namespace zentrel
