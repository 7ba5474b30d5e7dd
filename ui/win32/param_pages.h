#pragma once
// The parameter pages: the fuel level sensor's ("Основные параметры ДУТ") and the tilt-angle
// sensor's ("Параметры ДУН"). Entries go to and from the sensor data through the shared page
// rules; every button runs through RunPageButton.
#include <span>

#include "ui/behaviour/page_rules.h"
#include "ui/behaviour/sensor_backend.h"
#include "ui/win32/page.h"
#include "ui/win32/prompts.h"

namespace zentrel::win32 {

class ParamPage : public Page {
public:
  ParamPage(const DialogTemplate& tpl, ISensorBackend& sensor, Prompts& prompts, std::span<const PageButton> buttons)
      : Page(tpl), sensor_(sensor), prompts_(prompts), buttons_(buttons) {}
  void UpdatePage(uint32_t bits) override;

protected:
  void OnInitDialog() override;
  bool OnCommand(int id, int code, HWND control) override;
  // The entries to and from the controls; Take is false (the refused field focused) when an
  // entry is not a number.
  virtual void LoadFromValues() = 0;
  virtual bool StoreToValues() = 0;

  // The number in edit `id`; false, with the field selected, when it is empty or too large.
  bool ReadNumber(int id, int& out);
  void SetNumber(int id, int value);
  ISensorBackend& sensor_;

private:
  void EnableButtons();

  Prompts& prompts_;
  std::span<const PageButton> buttons_;
};

class FuelPage : public ParamPage {
public:
  FuelPage(ISensorBackend& sensor, Prompts& prompts);

private:
  void LoadFromValues() override;
  bool StoreToValues() override;
  int RadioIndex(int firstId) const;
  void SetRadio(int firstId, int index);
};

class TiltPage : public ParamPage {
public:
  TiltPage(ISensorBackend& sensor, Prompts& prompts);

private:
  void LoadFromValues() override;
  bool StoreToValues() override;
};

}  // namespace zentrel::win32
