#pragma once
// Every question, result message, file-name request and small modal dialog of the GUI goes
// through this one interface, so tests can answer them and nothing waits on a person. The
// default implementation shows the usual Qt boxes; result messages are shown without blocking,
// because they arrive while the message loop is delivering the state machine's notices.
#include <QString>

class QDialog;
class QWidget;

namespace zentrel {

class IUserPrompts {
public:
  virtual ~IUserPrompts() = default;
  // A question with OK and Cancel and the question icon; true for OK.
  virtual bool Ask(QWidget* parent, const QString& text) = 0;
  // A result with OK and the warning icon.
  virtual void Inform(QWidget* parent, const QString& text) = 0;
  // A save-file request for a text file; an empty result means cancelled.
  virtual QString AskSaveFileName(QWidget* parent, const QString& folder, const QString& proposedName) = 0;
  // Runs a small dialog modally; returns its result code (QDialog::Accepted or Rejected).
  virtual int RunDialog(QDialog& dialog) = 0;
};

// The prompts in use; never null. SetUserPrompts(nullptr) restores the default.
IUserPrompts& UserPrompts();
void SetUserPrompts(IUserPrompts* prompts);

}  // namespace zentrel
