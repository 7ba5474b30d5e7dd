#include "ui/win32/small_dialogs.h"

#include "foundation/text_codec.h"
#include "ui/win32/window_text.h"

namespace zentrel::win32 {

void SmallDialog::OnInitDialog() {
  PutControls();
  UpdateOk();
}

void SmallDialog::UpdateOk() { EnableWindow(Item(kIdOk), Acceptable()); }

bool SmallDialog::OnCommand(int id, int code, HWND) {
  switch (id) {
    case kIdOk:
      if (Acceptable() && sensor_.State() == kStateReady && Accept()) EndDialog(Hwnd(), IDOK);
      return true;
    case kIdCancel:
      EndDialog(Hwnd(), IDCANCEL);
      return true;
    default:
      // Any edit or button change may change whether OK is allowed.
      if (code == EN_CHANGE || code == BN_CLICKED) UpdateOk();
      return false;
  }
}

// ---- password -------------------------------------------------------------------------------

bool PasswordDialog::Acceptable() const {
  return PasswordEntriesAcceptable(Text(kIdOldPassword), Text(kIdNewPassword), Checked(kIdFactoryPassword));
}

bool PasswordDialog::Accept() {
  SensorParameters& p = sensor_.Params();
  p.oldPassword = DigitsToNumber(Text(kIdOldPassword));
  p.newPassword = DigitsToNumber(Text(kIdNewPassword));
  p.factory = Checked(kIdFactoryPassword);
  sensor_.SendParameterCommand(CmdChangePassword, false);
  return true;
}

// ---- log request ----------------------------------------------------------------------------

void LogRequestDialog::PutControls() {
  CheckRadioButton(Hwnd(), kIdHoursRadio, kIdDaysRadio, kIdHoursRadio);
  SetWindowTextIfChanged(Item(kIdBlockCount), L"1");
}

int LogRequestDialog::Unit() const { return Checked(kIdDaysRadio) ? kLogUnitDays : kLogUnitHours; }

bool LogRequestDialog::Acceptable() const { return LogRequestAcceptable(Text(kIdBlockCount), Unit()); }

bool LogRequestDialog::Accept() {
  const std::optional<uint64_t> blocks = LogRequestBlocks(Text(kIdBlockCount), Unit());
  if (!blocks) return false;
  sensor_.StartLogRead(static_cast<uint32_t>(*blocks));
  return true;
}

// ---- command --------------------------------------------------------------------------------

bool CommandDialog::Acceptable() const { return CommandAcceptable(Text(kIdCommandText)); }

bool CommandDialog::Accept() {
  sensor_.SendUserCommand(Utf8ToCp1251(Text(kIdCommandText)));
  return true;
}

}  // namespace zentrel::win32
