#include "ui/win32/small_dialogs.h"

#include "foundation/text_codec.h"
#include "ui/win32/window_text.h"

namespace zentrel::win32 {

namespace {

constexpr int kOldPassword = 1239;
constexpr int kNewPassword = 1240;
constexpr int kFactoryPassword = 1241;
constexpr int kHours = 1248;
constexpr int kDays = 1249;
constexpr int kBlockCount = 1250;
constexpr int kCommandText = 1212;

}  // namespace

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
  return PasswordEntriesAcceptable(Text(kOldPassword), Text(kNewPassword), Checked(kFactoryPassword));
}

bool PasswordDialog::Accept() {
  SensorParameters& p = sensor_.Params();
  p.oldPassword = DigitsToNumber(Text(kOldPassword));
  p.newPassword = DigitsToNumber(Text(kNewPassword));
  p.factory = Checked(kFactoryPassword);
  sensor_.SendParameterCommand(CmdChangePassword, false);
  return true;
}

// ---- log request ----------------------------------------------------------------------------

void LogRequestDialog::PutControls() {
  CheckRadioButton(Hwnd(), kHours, kDays, kHours);
  SetWindowTextIfChanged(Item(kBlockCount), L"1");
}

int LogRequestDialog::Unit() const { return Checked(kDays) ? kLogUnitDays : kLogUnitHours; }

bool LogRequestDialog::Acceptable() const { return LogRequestAcceptable(Text(kBlockCount), Unit()); }

bool LogRequestDialog::Accept() {
  const std::optional<uint64_t> blocks = LogRequestBlocks(Text(kBlockCount), Unit());
  if (!blocks) return false;
  sensor_.StartLogRead(static_cast<uint32_t>(*blocks));
  return true;
}

// ---- command --------------------------------------------------------------------------------

bool CommandDialog::Acceptable() const { return CommandAcceptable(Text(kCommandText)); }

bool CommandDialog::Accept() {
  sensor_.SendUserCommand(Utf8ToCp1251(Text(kCommandText)));
  return true;
}

}  // namespace zentrel::win32
