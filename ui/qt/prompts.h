#pragma once
// Every question, result message, file-name request and small modal dialog of the GUI goes
// through this one interface, so tests can answer them and nothing waits on a person. The
// default implementation shows the usual Qt boxes; result messages are shown without blocking,
// because they arrive while the message loop is delivering the state machine's notices.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QDialog;
class QFileDialog;
class QWidget;

namespace zentrel {

class IUserPrompts {
public:
  virtual ~IUserPrompts() = default;
  // A question with OK and Cancel and the question icon; true for OK.
  virtual bool Ask(QWidget* parent, const QString& text) = 0;
  // A result with OK and the warning icon.
  virtual void Inform(QWidget* parent, const QString& text) = 0;
  // A success with OK and the information icon; like Inform it does not block.
  virtual void InformDone(QWidget* parent, const QString& text) { Inform(parent, text); }
  // A result with OK and a second button labelled actionText that runs `action` when chosen. Like
  // Inform it does not block; the action runs later, when the user picks it.
  virtual void InformWithAction(QWidget* parent, const QString& text, const QString& actionText,
                                std::function<void()> action) = 0;
  // The same for a success (a document written): the information icon.
  virtual void InformDoneWithAction(QWidget* parent, const QString& text, const QString& actionText,
                                    std::function<void()> action) {
    InformWithAction(parent, text, actionText, std::move(action));
  }
  // A save-file request for a text file; an empty result means cancelled.
  virtual QString AskSaveFileName(QWidget* parent, const QString& folder, const QString& proposedName) = 0;
  // The same for another kind of file, named by a file-dialog filter such as "CSV (*.csv)".
  virtual QString AskSaveFileNameOfKind(QWidget* parent, const QString& folder, const QString& proposedName,
                                        const QString& filter) = 0;
  // The same with a choice of file types; `chosen` is set to the index of the filter in use when
  // the user accepted (the first at the start).
  virtual QString AskSaveFileNameOfKinds(QWidget* parent, const QString& folder, const QString& proposedName,
                                         const QStringList& filters, int& chosen) = 0;
  // An open-file request for an existing file; an empty result means cancelled.
  virtual QString AskOpenFileName(QWidget* parent, const QString& folder, const QString& filter) = 0;
  // Runs a small dialog modally; returns its result code (QDialog::Accepted or Rejected).
  virtual int RunDialog(QDialog& dialog) = 0;
};

// The file-dialog filter of the log text files the program writes and reads.
inline constexpr const char* kTextFileFilter = "Текстовые файлы (*.txt)";

// The save-file dialog the default prompts run, set up but not shown.
std::unique_ptr<QFileDialog> MakeSaveFileDialog(QWidget* parent, const QString& folder, const QString& proposedName,
                                                const QStringList& filters);

// The prompts in use; never null. SetUserPrompts(nullptr) restores the default.
IUserPrompts& UserPrompts();
void SetUserPrompts(IUserPrompts* prompts);

}  // namespace zentrel
