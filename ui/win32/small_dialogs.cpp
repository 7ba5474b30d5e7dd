/*
 * Runs the small modal dialogs. SmallDialog fills its controls, keeps OK enabled only while the
 * subclass's Acceptable() holds, and ends with OK only when Accept() succeeds. Each subclass
 * supplies those three steps from its own controls and the sensor. LineQuestionDialog stands
 * apart: it shows a question and a proposed line, and on OK copies the typed line into its answer.
 */
#include "ui/win32/small_dialogs.h"

#include "ui/behaviour/small_dialog_actions.h"
#include "ui/win32/window_text.h"

namespace zentrel::win32 {

void SmallDialog::OnInitDialog() {
  PutControls();
  // Runs after PutControls, so the first check sees the filled-in defaults, such as the log
  // request's count of 1.
  UpdateOk();
}

void SmallDialog::UpdateOk() { EnableWindow(Item(kIdOk), Acceptable()); }

bool SmallDialog::OnCommand(int id, int code, HWND) {
  switch (id) {
    case kIdOk:
      // A failed Accept leaves the dialog open and still reports the command as handled, so the
      // user can correct the entries and try again.
      if (Accept()) EndDialog(Hwnd(), IDOK);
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
  return AcceptPasswordChange(sensor_, {Text(kIdOldPassword), Text(kIdNewPassword), Checked(kIdFactoryPassword)});
}

// ---- log request ----------------------------------------------------------------------------

void LogRequestDialog::PutControls() {
  // Hours is checked by default, and Unit() reads only the days button, so any state but days
  // counts as hours.
  CheckRadioButton(Hwnd(), kIdHoursRadio, kIdDaysRadio, kIdHoursRadio);
  SetWindowTextIfChanged(Item(kIdBlockCount), L"1");
}

int LogRequestDialog::Unit() const { return Checked(kIdDaysRadio) ? kLogUnitDays : kLogUnitHours; }

bool LogRequestDialog::Acceptable() const { return LogRequestAcceptable(Text(kIdBlockCount), Unit()); }

bool LogRequestDialog::Accept() { return AcceptLogRequest(sensor_, Text(kIdBlockCount), Unit()); }

// ---- command --------------------------------------------------------------------------------

bool CommandDialog::Acceptable() const { return CommandAcceptable(Text(kIdCommandText)); }

bool CommandDialog::Accept() { return AcceptUserCommand(sensor_, Text(kIdCommandText)); }

// ---- line question --------------------------------------------------------------------------

void LineQuestionDialog::OnInitDialog() {
  SetWindowTextUtf8(Item(kIdQuestionText), question_);
  SetWindowTextUtf8(Item(kIdAnswerText), answer_);
  // Selects the whole proposed answer, so typing replaces it rather than adding to it.
  SendMessageW(Item(kIdAnswerText), EM_SETSEL, 0, -1);
}

bool LineQuestionDialog::OnCommand(int id, int, HWND) {
  if (id == kIdOk) {
    answer_ = WindowTextUtf8(Item(kIdAnswerText));
    EndDialog(Hwnd(), IDOK);
    return true;
  }
  if (id == kIdCancel) {
    EndDialog(Hwnd(), IDCANCEL);
    return true;
  }
  return false;
}

}  // namespace zentrel::win32
