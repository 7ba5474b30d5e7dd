#pragma once
// The three small modal dialogs of the actions menu: changing the sensor password, asking how
// much of the sensor log to read, and sending a command typed by the user. Each keeps OK
// disabled while its entries are not acceptable and hands the request to the state machine.
#include <QString>
#include <cstdint>
#include <optional>

#include "ui/dialog_template.h"
#include "ui/sensor_backend.h"

namespace zentrel {

// Number of characters of a password entry made of decimal digits only (0 when empty), or -1
// when it holds anything else.
int DigitCount(const QString& text);
// The entry as a number; digits beyond the 32-bit range give 0xFFFFFFFF.
uint32_t DigitsToNumber(const QString& text);

class CPwdDlg : public CTemplateDialog {
  Q_OBJECT
public:
  CPwdDlg(ISensorBackend* sensor, QWidget* parent);

  static bool Acceptable(const QString& oldText, const QString& newText, bool factory);
  void accept() override;

protected:
  bool OnInitDialog() override;

private:
  void TakeControls();
  void OnChange();

  ISensorBackend* sensor_;
  QString old_;
  QString new_;
  bool factory_ = false;
};

class CLogReqDlg : public CTemplateDialog {
  Q_OBJECT
public:
  CLogReqDlg(ISensorBackend* sensor, QWidget* parent);

  // Hourly blocks asked for, when the count can be read; unit 0 hours, 1 days.
  static std::optional<uint64_t> Blocks(const QString& countText, int unit);
  static bool Acceptable(const QString& countText, int unit);
  void accept() override;

protected:
  bool OnInitDialog() override;

private:
  void TakeControls();
  void OnChange();

  ISensorBackend* sensor_;
  int unit_ = 0;
  QString count_ = QStringLiteral("1");
};

class CSetupDlg : public CTemplateDialog {
  Q_OBJECT
public:
  CSetupDlg(ISensorBackend* sensor, QWidget* parent);
  void accept() override;

protected:
  bool OnInitDialog() override;

private:
  void OnChange();

  ISensorBackend* sensor_;
  QString text_;
};

}  // namespace zentrel
