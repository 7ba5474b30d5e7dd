#include "ui/small_dialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "foundation/text_codec.h"

namespace zentrel {

namespace {

void WireOkCancel(CTemplateDialog* dlg) {
  QObject::connect(dlg->ItemAs<QPushButton>(kIdOk), &QPushButton::clicked, dlg, &QDialog::accept);
  QObject::connect(dlg->ItemAs<QPushButton>(kIdCancel), &QPushButton::clicked, dlg, &QDialog::reject);
}

}  // namespace

int DigitCount(const QString& text) {
  for (QChar c : text)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return -1;
  return static_cast<int>(text.size());
}

uint32_t DigitsToNumber(const QString& text) {
  uint64_t n = 0;
  for (QChar c : text) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) break;
    n = n * 10 + static_cast<uint64_t>(c.unicode() - '0');
    if (n > 0xFFFFFFFFull) return 0xFFFFFFFFu;
  }
  return static_cast<uint32_t>(n);
}

// ---- password -------------------------------------------------------------------------------

CPwdDlg::CPwdDlg(ISensorBackend* sensor, QWidget* parent) : CTemplateDialog(kPwdTemplate, parent), sensor_(sensor) {
  Create();
}

bool CPwdDlg::Acceptable(const QString& oldText, const QString& newText, bool factory) {
  int o = DigitCount(oldText), n = DigitCount(newText);
  if (o < 0 || n < 0) return false;
  return factory ? o > 0 : (o > 0 || n > 0);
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
  Item(kIdOk)->setEnabled(Acceptable(old_, new_, factory_));
}

void CPwdDlg::accept() {
  TakeControls();
  if (!Acceptable(old_, new_, factory_) || sensor_->State() != kStateReady) return;
  SensorParameters& p = sensor_->Params();
  p.oldPassword = DigitsToNumber(old_);
  p.newPassword = DigitsToNumber(new_);
  p.factory = factory_;
  sensor_->SendParameterCommand(CmdChangePassword, false);
  QDialog::accept();
}

// ---- log request ----------------------------------------------------------------------------

CLogReqDlg::CLogReqDlg(ISensorBackend* sensor, QWidget* parent)
    : CTemplateDialog(kLogReqTemplate, parent), sensor_(sensor) {
  Create();
}

std::optional<uint64_t> CLogReqDlg::Blocks(const QString& countText, int unit) {
  if (countText.isEmpty() || DigitCount(countText) < 0 || countText.size() > 10) return std::nullopt;
  // Worked out in 64 bits: a huge day count must not wrap round into an acceptable number.
  uint64_t count = countText.toULongLong();
  return count * (unit == 1 ? 24u : 1u);
}

bool CLogReqDlg::Acceptable(const QString& countText, int unit) {
  auto b = Blocks(countText, unit);
  return b && *b >= 1 && *b <= 720;
}

bool CLogReqDlg::OnInitDialog() {
  ItemAs<QRadioButton>(unit_ == 1 ? 1249 : 1248)->setChecked(true);
  ItemAs<QLineEdit>(1250)->setText(count_);
  WireOkCancel(this);
  connect(ItemAs<QRadioButton>(1248), &QRadioButton::clicked, this, [this] { OnChange(); });
  connect(ItemAs<QRadioButton>(1249), &QRadioButton::clicked, this, [this] { OnChange(); });
  connect(ItemAs<QLineEdit>(1250), &QLineEdit::textChanged, this, [this] { OnChange(); });
  OnChange();
  return true;
}

void CLogReqDlg::TakeControls() {
  unit_ = ItemAs<QRadioButton>(1249)->isChecked() ? 1 : 0;
  count_ = ItemAs<QLineEdit>(1250)->text();
}

void CLogReqDlg::OnChange() {
  TakeControls();
  Item(kIdOk)->setEnabled(Acceptable(count_, unit_));
}

void CLogReqDlg::accept() {
  TakeControls();
  if (!Acceptable(count_, unit_) || sensor_->State() != kStateReady) return;
  sensor_->StartLogRead(static_cast<uint32_t>(*Blocks(count_, unit_)));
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
  Item(kIdOk)->setEnabled(!text_.isEmpty());
}

void CSetupDlg::accept() {
  text_ = ItemAs<QLineEdit>(1212)->text();
  if (text_.isEmpty() || sensor_->State() != kStateReady) return;
  sensor_->SendUserCommand(Utf8ToCp1251(text_.toStdString()));
  QDialog::accept();
}

}  // namespace zentrel
