#include "ui/small_dialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "foundation/text_codec.h"

namespace zentrel {

namespace {

constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;

// Password dialog: both entries show what is typed. There is no second field to repeat the new
// password, so a typo the technician cannot see would lock them out of the sensor.
const CtlTemplate kPwdControls[] = {
    {kStaticId, CtlKind::Label, "Старый пароль", 7, 9, 60, 8},
    {1239, CtlKind::Edit, "", 70, 7, 97, 12},
    {1241, CtlKind::CheckBox, "Использовать заводской пароль", 35, 22, 135, 10},
    {kStaticId, CtlKind::Label, "Новый пароль", 7, 41, 60, 8},
    {1240, CtlKind::Edit, "", 70, 39, 97, 12},
    {kIdOk, CtlKind::DefaultButton, "OK", 63, 62, 50, 14},
    {kIdCancel, CtlKind::PushButton, "Cancel", 117, 62, 50, 14},
};
const DialogTemplate kPwdTemplate{235, "Изменение пароля", 174, 83, 8, false, false, kPwdControls};

const CtlTemplate kLogReqControls[] = {
    {kStaticId, CtlKind::GroupBox, "Продолжительность лога", 7, 4, 213, 34},
    {1248, CtlKind::RadioFirst, "Часы", 15, 19, 40, 10},
    {1249, CtlKind::Radio, "Дни", 60, 19, 40, 10},
    {kStaticId, CtlKind::LabelRight, "Количество:", 105, 20, 50, 8},
    {1250, CtlKind::EditDigits, "", 160, 18, 50, 12},
    {kIdOk, CtlKind::DefaultButton, "OK", 116, 43, 50, 14},
    {kIdCancel, CtlKind::PushButton, "Cancel", 170, 43, 50, 14},
};
const DialogTemplate kLogReqTemplate{238, "Чтение лога датчика", 227, 63, 8, false, false, kLogReqControls};

const CtlTemplate kSetupControls[] = {
    {kStaticId, CtlKind::GroupBox, "", 7, 4, 213, 34},
    {1212, CtlKind::Edit, "", 15, 17, 197, 12},
    {kIdOk, CtlKind::DefaultButton, "OK", 116, 45, 50, 14},
    {kIdCancel, CtlKind::PushButton, "Cancel", 170, 45, 50, 14},
};
const DialogTemplate kSetupTemplate{223, "Ввод команды", 227, 65, 8, false, false, kSetupControls};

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
