#pragma once
// The main window's message boxes and file dialogs, in Russian. Questions wait for the answer;
// result messages are posted and shown after the notice being handled, so they never hold up the
// notices that follow (a message box runs its own loop, which keeps delivering them).
#include <windows.h>

#include <deque>
#include <functional>
#include <string>

namespace zentrel::win32 {

class Prompts {
public:
  // Posted to the owner to show the next waiting message; the owner calls ShowNext.
  static constexpr UINT kShowMessage = WM_APP + 0x51;

  void SetOwner(HWND owner) { owner_ = owner; }

  bool Ask(const std::string& question);  // OK / Cancel, true for OK
  void Inform(const std::string& text);  // the warning icon
  void InformDone(const std::string& text);  // a success: the information icon
  void InformWithAction(const std::string& text, const std::string& actionText, std::function<void()> action);
  // A success with a button of its own (a document written: "open it"): the information icon.
  void InformDoneWithAction(const std::string& text, const std::string& actionText, std::function<void()> action);
  void ShowNext();
  size_t Waiting() const { return waiting_.size(); }

private:
  struct Message {
    std::wstring text;
    std::wstring actionText;
    std::function<void()> action;
    bool success = false;
  };
  std::wstring Caption() const;
  void Post(Message message);

  HWND owner_ = nullptr;
  std::deque<Message> waiting_;
};

// The result texts end lines with CR or CR LF; a message box wants CR LF.
std::wstring MessageBoxText(const std::string& utf8);

// The user's documents folder (empty when it has none).
std::wstring DocumentsFolder();
// A save-file dialog for `proposedName` in `folder` with the filter of text files; the chosen
// path, empty when cancelled.
std::wstring AskSaveFileName(HWND owner, const std::wstring& folder, const std::wstring& proposedName);

}  // namespace zentrel::win32
