#pragma once
// The main window's view for tests that count what reaches the sensor: it keeps texts, enabled
// states, menu items and messages, and answers every question with OK.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "foundation/message_loop.h"
#include "ui/behaviour/main_window_controller.h"

namespace zentrel::testing {

class QuietView : public IMainWindowView {
public:
  void SetText(int id, const std::string& text) override { texts[id] = text; }
  std::string Text(int id) const override {
    auto it = texts.find(id);
    return it == texts.end() ? std::string() : it->second;
  }
  void SetVisible(int, bool) override {}
  void SetEnabled(int id, bool e) override { enabled[id] = e; }
  void SetTooltip(int, const std::string&) override {}
  void SetProgress(int, int) override {}
  void SetLevelHighlighted(bool) override {}
  void ShowConnectionChoice(const ConnectionChoice&) override {}
  void ShowActionItem(int item, const MenuItemState& s) override { items[item] = s; }
  void ShowPage(MainPage, bool) override {}
  void SelectPage(MainPage) override {}
  void UpdatePages(uint32_t) override {}
  bool Ask(const std::string&) override { return true; }
  void Inform(const std::string& text) override { informed.push_back(text); }
  void InformWithAction(const std::string& text, const std::string&, std::function<void()>) override {
    informed.push_back(text);
  }
  std::string AskSaveFileName(const std::string&, std::string&) override { return {}; }
  bool RunSmallDialog(int) override { return false; }
  void ShowLogWindow() override {}
  void OpenLogFromDisk() override {}
  void ShowSettingsHistory(bool) override {}
  void CloseWindow() override {}

  std::map<int, std::string> texts;
  std::map<int, bool> enabled;
  std::map<int, MenuItemState> items;
  std::vector<std::string> informed;
};

class MainNoticeForwarder : public IEventTarget {
public:
  void OnMessage(uint32_t, uintptr_t wParam, intptr_t) override {
    if (controller) controller->OnNotice(static_cast<uint32_t>(wParam));
    if (also) also(static_cast<uint32_t>(wParam));
  }
  void OnTimerExpired(uint32_t) override {}
  MainWindowController* controller = nullptr;
  std::function<void(uint32_t)> also;  // another window that gets the notices too
};

}  // namespace zentrel::testing
