#pragma once
// Test doubles for the GUI: a scripted sensor backend whose state and results the test sets, and
// prompts that answer questions from a queue and record every message.
#include <QApplication>
#include <QDialog>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sensor_control/settings.h"
#include "ui/qt/main_dialog.h"
#include "tests/support/fake_sensor_backend.h"
#include "ui/qt/prompts.h"

namespace zentrel::test {

class FakePrompts : public IUserPrompts {
public:
  FakePrompts() { SetUserPrompts(this); }
  ~FakePrompts() override { SetUserPrompts(nullptr); }

  bool Ask(QWidget*, const QString& text) override {
    asked << text;
    // What arrives while a real question is open (notices, timers) arrives here.
    if (whileAsking) whileAsking();
    if (answers.empty()) return false;
    bool a = answers.front();
    answers.pop_front();
    return a;
  }
  void Inform(QWidget*, const QString& text) override { informed << text; }
  // Recorded like Inform and also among the successes.
  void InformDone(QWidget*, const QString& text) override {
    informed << text;
    done << text;
  }
  // Recorded like Inform; the offered action runs when takeOffer says so.
  void InformWithAction(QWidget*, const QString& text, const QString& actionText, std::function<void()> action) override {
    informed << text;
    offers << actionText;
    if (takeOffer && action) action();
  }
  // Recorded like InformWithAction and also among the successes.
  void InformDoneWithAction(QWidget* parent, const QString& text, const QString& actionText,
                            std::function<void()> action) override {
    done << text;
    InformWithAction(parent, text, actionText, std::move(action));
  }
  QString AskSaveFileName(QWidget*, const QString& folder, const QString& proposed) override {
    saveFolders << folder;
    proposedNames << proposed;
    return saveAnswer;
  }
  QString AskSaveFileNameOfKind(QWidget* parent, const QString& folder, const QString& proposed,
                                const QString& filter) override {
    saveFilters << filter;
    return AskSaveFileName(parent, folder, proposed);
  }
  QString AskSaveFileNameOfKinds(QWidget* parent, const QString& folder, const QString& proposed,
                                 const QStringList& filters, int& chosen) override {
    saveFilters << filters.join(QStringLiteral(";;"));
    chosen = chosenFilter;
    return AskSaveFileName(parent, folder, proposed);
  }
  QString AskOpenFileName(QWidget*, const QString& folder, const QString& filter) override {
    openFolders << folder;
    openFilters << filter;
    return openAnswer;
  }
  int RunDialog(QDialog& dialog) override {
    dialogsRun << dialog.windowTitle();
    if (onDialog) return onDialog(dialog);
    return QDialog::Rejected;
  }

  std::deque<bool> answers;
  QStringList asked, informed, done, offers, saveFolders, saveFilters, proposedNames, dialogsRun, openFolders, openFilters;
  QString saveAnswer, openAnswer;
  bool takeOffer = false;
  int chosenFilter = 0;  // the file type AskSaveFileNameOfKinds reports as chosen
  std::function<int(QDialog&)> onDialog;
  std::function<void()> whileAsking;
};

// A created main window over a fake sensor, with the settings it starts from.
struct MainWindowFixture {
  explicit MainWindowFixture(std::string port = {}, int mode = kModeServer, std::string sensorId = "E123456") {
    Settings& s = AppSettings();
    s.ResetToDefaults();
    s.mode = static_cast<uint8_t>(mode);
    s.sensorId = sensorId;
    s.sensorType = SensorTypeFromId(sensorId);
    s.trackerId = 12345;
    s.trackerPassword = "1234";
    portNow = std::move(port);
    auto fake = std::make_unique<FakeSensor>();
    sensor = fake.get();
    dlg = std::make_unique<CPradexDlg>(std::move(fake), [this] { return portNow; });
    dlg->Create();
  }
  ~MainWindowFixture() { dlg.reset(); }

  template <class T>
  T* Item(int id) const { return dlg->ItemAs<T>(id); }

  std::string portNow;
  FakeSensor* sensor = nullptr;
  std::unique_ptr<CPradexDlg> dlg;
};

}  // namespace zentrel::test
