#include "ui/small_dialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "foundation/text_codec.h"
#include "ui/behaviour/entry_checks.h"

namespace zentrel {

namespace {

void WireOkCancel(CTemplateDialog* dlg) {
  QObject::connect(dlg->ItemAs<QPushButton>(kIdOk), &QPushButton::clicked, dlg, &QDialog::accept);
  QObject::connect(dlg->ItemAs<QPushButton>(kIdCancel), &QPushButton::clicked, dlg, &QDialog::reject);
}

}  // namespace

// ---- password -------------------------------------------------------------------------------

CPwdDlg::CPwdDlg(ISensorBackend* sensor, QWidget* parent) : CTemplateDialog(kPwdTemplate, parent), sensor_(sensor) {
  Create();
}

bool CPwdDlg::OnInitDialog() {
  ItemAs<QLineEdit>(1239)->setText(old_);
  ItemAs<QLineEdit>(1240)->setText(new_);
  ItemAs<QCheckBox>(1241)->setChecked(factory_);
  WireOkCancel(this);
  connect(ItemAs<QLineEdit>(1239), &QLineEdit::textChanged, this, [this] { OnChange(); });
  connect(ItemAs<QLineEdit>(1240), &QLineEdit::textChanged, this, [this] { OnChange(); });
  connect(ItemAs<QCheckBox>(1241), &QCheckBox::clicked, this, [this] { OnChange(); });
  OnChange();
  return true;
}

void CPwdDlg::TakeControls() {
  old_ = ItemAs<QLineEdit>(1239)->text();
  new_ = ItemAs<QLineEdit>(1240)->text();
  factory_ = ItemAs<QCheckBox>(1241)->isChecked();
}

void CPwdDlg::OnChange() {
  TakeControls();
  Item(kIdOk)->setEnabled(PasswordEntriesAcceptable(ToUtf8(old_), ToUtf8(new_), factory_));
}

void CPwdDlg::accept() {
  TakeControls();
  if (!PasswordEntriesAcceptable(ToUtf8(old_), ToUtf8(new_), factory_) || sensor_->State() != kStateReady) return;
  SensorParameters& p = sensor_->Params();
  p.oldPassword = DigitsToNumber(ToUtf8(old_));
  p.newPassword = DigitsToNumber(ToUtf8(new_));
  p.factory = factory_;
  sensor_->SendParameterCommand(CmdChangePassword, false);
  QDialog::accept();
}

// ---- log request ----------------------------------------------------------------------------

CLogReqDlg::CLogReqDlg(ISensorBackend* sensor, QWidget* parent)
    : CTemplateDialog(kLogReqTemplate, parent), sensor_(sensor) {
  Create();
}

bool CLogReqDlg::OnInitDialog() {
  ItemAs<QRadioButton>(unit_ == kLogUnitDays ? 1249 : 1248)->setChecked(true);
  ItemAs<QLineEdit>(1250)->setText(count_);
  WireOkCancel(this);
  connect(ItemAs<QRadioButton>(1248), &QRadioButton::clicked, this, [this] { OnChange(); });
  connect(ItemAs<QRadioButton>(1249), &QRadioButton::clicked, this, [this] { OnChange(); });
  connect(ItemAs<QLineEdit>(1250), &QLineEdit::textChanged, this, [this] { OnChange(); });
  OnChange();
  return true;
}

void CLogReqDlg::TakeControls() {
  unit_ = ItemAs<QRadioButton>(1249)->isChecked() ? kLogUnitDays : kLogUnitHours;
  count_ = ItemAs<QLineEdit>(1250)->text();
}

void CLogReqDlg::OnChange() {
  TakeControls();
  Item(kIdOk)->setEnabled(LogRequestAcceptable(ToUtf8(count_), unit_));
}

void CLogReqDlg::accept() {
  TakeControls();
  const std::string count = ToUtf8(count_);
  if (!LogRequestAcceptable(count, unit_) || sensor_->State() != kStateReady) return;
  sensor_->StartLogRead(static_cast<uint32_t>(*LogRequestBlocks(count, unit_)));
  QDialog::accept();
}

// ---- command --------------------------------------------------------------------------------

CSetupDlg::CSetupDlg(ISensorBackend* sensor, QWidget* parent) : CTemplateDialog(kSetupTemplate, parent), sensor_(sensor) {
  Create();
}

bool CSetupDlg::OnInitDialog() {
  ItemAs<QLineEdit>(1212)->setText(text_);
  WireOkCancel(this);
  connect(ItemAs<QLineEdit>(1212), &QLineEdit::textChanged, this, [this] { OnChange(); });
  OnChange();
  return true;
}

void CSetupDlg::OnChange() {
  text_ = ItemAs<QLineEdit>(1212)->text();
  Item(kIdOk)->setEnabled(CommandAcceptable(ToUtf8(text_)));
}

void CSetupDlg::accept() {
  text_ = ItemAs<QLineEdit>(1212)->text();
  if (!CommandAcceptable(ToUtf8(text_)) || sensor_->State() != kStateReady) return;
  sensor_->SendUserCommand(Utf8ToCp1251(text_.toStdString()));
  QDialog::accept();
}

}  // namespace zentrel
