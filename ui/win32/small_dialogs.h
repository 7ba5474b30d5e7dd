#pragma once
// The small dialogs of the actions menu: changing the sensor password, asking for the sensor
// log, sending a command. OK is enabled only while the entries pass their checks, and OK sends
// the request itself, only while the sensor is ready.
#include <string>
#include <utility>

#include "ui/behaviour/entry_checks.h"
#include "ui/behaviour/sensor_backend.h"
#include "ui/win32/template_dialog.h"

namespace zentrel::win32 {

class SmallDialog : public TemplateDialog {
public:
  SmallDialog(const DialogTemplate& tpl, ISensorBackend& sensor) : TemplateDialog(tpl), sensor_(sensor) {}
  // True when the dialog ended with OK.
  bool Run(HWND owner) { return RunModal(owner) == IDOK; }

protected:
  void OnInitDialog() override;
  bool OnCommand(int id, int code, HWND control) override;
  virtual void PutControls() = 0;
  virtual bool Acceptable() const = 0;
  // Sends the request through the shared OK action; false keeps the dialog open.
  virtual bool Accept() = 0;
  std::string Text(int id) const { return ItemTextUtf8(Hwnd(), id); }
  bool Checked(int id) const { return IsDlgButtonChecked(Hwnd(), id) == BST_CHECKED; }

  ISensorBackend& sensor_;

private:
  void UpdateOk();
};

class PasswordDialog : public SmallDialog {
public:
  explicit PasswordDialog(ISensorBackend& sensor) : SmallDialog(kPwdTemplate, sensor) {}

private:
  void PutControls() override {}
  bool Acceptable() const override;
  bool Accept() override;
};

class LogRequestDialog : public SmallDialog {
public:
  explicit LogRequestDialog(ISensorBackend& sensor) : SmallDialog(kLogReqTemplate, sensor) {}

private:
  int Unit() const;
  void PutControls() override;
  bool Acceptable() const override;
  bool Accept() override;
};

class CommandDialog : public SmallDialog {
public:
  explicit CommandDialog(ISensorBackend& sensor) : SmallDialog(kSetupTemplate, sensor) {}

private:
  void PutControls() override {}
  bool Acceptable() const override;
  bool Accept() override;
};

// A line asked for by the main window (the server's address, the tracker's password again): the
// question above one entry; OK takes what is typed.
class LineQuestionDialog : public TemplateDialog {
public:
  LineQuestionDialog(const DialogTemplate& tpl, std::string question, std::string initial)
      : TemplateDialog(tpl), question_(std::move(question)), answer_(std::move(initial)) {}
  // True when the dialog ended with OK; Answer() then holds what was typed.
  bool Run(HWND owner) { return RunModal(owner) == IDOK; }
  const std::string& Answer() const { return answer_; }

private:
  void OnInitDialog() override;
  bool OnCommand(int id, int code, HWND control) override;

  std::string question_;
  std::string answer_;
};

}  // namespace zentrel::win32
