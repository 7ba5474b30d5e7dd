#pragma once
// The three small modal dialogs of the actions menu: changing the sensor password, asking how
// much of the sensor log to read, and sending a command typed by the user. Each keeps OK
// disabled while its entries are not acceptable and hands the request to the state machine.
#include <QString>
#include <cstdint>

#include "ui/qt/dialog_template.h"
#include "ui/behaviour/sensor_backend.h"

namespace zentrel {

class CPwdDlg : public CTemplateDialog {
  Q_OBJECT
public:
  CPwdDlg(ISensorBackend* sensor, QWidget* parent);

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

// A line asked for by the main window (the server's address, the tracker's password again): the
// question above one entry; OK takes what is typed.
class CLineQuestionDlg : public CTemplateDialog {
  Q_OBJECT
public:
  CLineQuestionDlg(const DialogTemplate& tpl, const QString& question, const QString& initial, QWidget* parent);
  QString Answer() const { return answer_; }
  void accept() override;

protected:
  bool OnInitDialog() override;

private:
  QString question_;
  QString answer_;
};

}  // namespace zentrel
