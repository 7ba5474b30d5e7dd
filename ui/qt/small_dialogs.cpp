#include "ui/qt/small_dialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "foundation/text_codec.h"
#include "ui/behaviour/entry_checks.h"
#include "ui/behaviour/small_dialog_actions.h"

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
  ItemAs<QLineEdit>(kIdOldPassword)->setText(old_);
  ItemAs<QLineEdit>(kIdNewPassword)->setText(new_);
  ItemAs<QCheckBox>(kIdFactoryPassword)->setChecked(factory_);
  WireOkCancel(this);
  connect(ItemAs<QLineEdit>(kIdOldPassword), &QLineEdit::textChanged, this, [this] { OnChange(); });
  connect(ItemAs<QLineEdit>(kIdNewPassword), &QLineEdit::textChanged, this, [this] { OnChange(); });
  connect(ItemAs<QCheckBox>(kIdFactoryPassword), &QCheckBox::clicked, this, [this] { OnChange(); });
  OnChange();
  return true;
}

void CPwdDlg::TakeControls() {
  old_ = ItemAs<QLineEdit>(kIdOldPassword)->text();
  new_ = ItemAs<QLineEdit>(kIdNewPassword)->text();
  factory_ = ItemAs<QCheckBox>(kIdFactoryPassword)->isChecked();
}

void CPwdDlg::OnChange() {
  TakeControls();
  Item(kIdOk)->setEnabled(PasswordEntriesAcceptable(ToUtf8(old_), ToUtf8(new_), factory_));
}

void CPwdDlg::accept() {
  TakeControls();
  if (AcceptPasswordChange(*sensor_, {ToUtf8(old_), ToUtf8(new_), factory_})) QDialog::accept();
}

// ---- log request ----------------------------------------------------------------------------

CLogReqDlg::CLogReqDlg(ISensorBackend* sensor, QWidget* parent)
    : CTemplateDialog(kLogReqTemplate, parent), sensor_(sensor) {
  Create();
}

bool CLogReqDlg::OnInitDialog() {
  ItemAs<QRadioButton>(unit_ == kLogUnitDays ? kIdDaysRadio : kIdHoursRadio)->setChecked(true);
  ItemAs<QLineEdit>(kIdBlockCount)->setText(count_);
  WireOkCancel(this);
  connect(ItemAs<QRadioButton>(kIdHoursRadio), &QRadioButton::clicked, this, [this] { OnChange(); });
  connect(ItemAs<QRadioButton>(kIdDaysRadio), &QRadioButton::clicked, this, [this] { OnChange(); });
  connect(ItemAs<QLineEdit>(kIdBlockCount), &QLineEdit::textChanged, this, [this] { OnChange(); });
  OnChange();
  return true;
}

void CLogReqDlg::TakeControls() {
  unit_ = ItemAs<QRadioButton>(kIdDaysRadio)->isChecked() ? kLogUnitDays : kLogUnitHours;
  count_ = ItemAs<QLineEdit>(kIdBlockCount)->text();
}

void CLogReqDlg::OnChange() {
  TakeControls();
  Item(kIdOk)->setEnabled(LogRequestAcceptable(ToUtf8(count_), unit_));
}

void CLogReqDlg::accept() {
  TakeControls();
  if (AcceptLogRequest(*sensor_, ToUtf8(count_), unit_)) QDialog::accept();
}

// ---- command --------------------------------------------------------------------------------

CSetupDlg::CSetupDlg(ISensorBackend* sensor, QWidget* parent) : CTemplateDialog(kSetupTemplate, parent), sensor_(sensor) {
  Create();
}

bool CSetupDlg::OnInitDialog() {
  ItemAs<QLineEdit>(kIdCommandText)->setText(text_);
  WireOkCancel(this);
  connect(ItemAs<QLineEdit>(kIdCommandText), &QLineEdit::textChanged, this, [this] { OnChange(); });
  OnChange();
  return true;
}

void CSetupDlg::OnChange() {
  text_ = ItemAs<QLineEdit>(kIdCommandText)->text();
  Item(kIdOk)->setEnabled(CommandAcceptable(ToUtf8(text_)));
}

void CSetupDlg::accept() {
  text_ = ItemAs<QLineEdit>(kIdCommandText)->text();
  if (AcceptUserCommand(*sensor_, ToUtf8(text_))) QDialog::accept();
}

// ---- line question --------------------------------------------------------------------------

CLineQuestionDlg::CLineQuestionDlg(const DialogTemplate& tpl, const QString& question, const QString& initial,
                                   QWidget* parent)
    : CTemplateDialog(tpl, parent), question_(question), answer_(initial) {
  Create();
}

bool CLineQuestionDlg::OnInitDialog() {
  ItemAs<QLabel>(kIdQuestionText)->setText(question_);  // wraps: the question may run to three lines
  ItemAs<QLineEdit>(kIdAnswerText)->setText(answer_);
  ItemAs<QLineEdit>(kIdAnswerText)->selectAll();
  WireOkCancel(this);
  return true;
}

void CLineQuestionDlg::accept() {
  answer_ = ItemAs<QLineEdit>(kIdAnswerText)->text();
  QDialog::accept();
}

}  // namespace zentrel
