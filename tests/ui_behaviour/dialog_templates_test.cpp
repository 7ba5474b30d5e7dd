/*
 * Checks the static dialog templates: every control lies within its dialog and has a unique id
 * apart from kStaticId, radio buttons come after their group's first button, the three small
 * dialogs have a default OK and a Cancel button, the main window holds each id its rules use and
 * its layout names only controls it has, and the page table lists pages in tab order with their
 * titles. kAllTemplates pairs each template with a name used in SCOPED_TRACE, so a failure says
 * which dialog it came from.
 */
#include "ui/behaviour/dialog_templates.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace zentrel {
namespace {

struct NamedTemplate {
  const char* name;
  const DialogTemplate* tpl;
};

const NamedTemplate kAllTemplates[] = {
    {"main", &kMainTemplate},       {"fuel page", &kMainParamTemplate}, {"tilt page", &kDuParamTemplate},
    {"all values", &kRawTemplate},  {"table", &kTarTemplate},           {"password", &kPwdTemplate},
    {"log request", &kLogReqTemplate}, {"command", &kSetupTemplate},
};

TEST(DialogTemplates, EveryControlLiesInsideItsDialogAndIsAddressedOnce) {
  for (const NamedTemplate& t : kAllTemplates) {
    SCOPED_TRACE(t.name);
    std::set<int> ids;
    for (const CtlTemplate& c : t.tpl->controls) {
      SCOPED_TRACE(c.text);
      EXPECT_GE(c.x, 0);
      EXPECT_GE(c.y, 0);
      EXPECT_GT(c.cx, 0);
      EXPECT_GT(c.cy, 0);
      // Right and bottom edges must lie within the dialog: a control at x 10 with cx 50 needs a
      // dialog at least 60 wide.
      EXPECT_LE(c.x + c.cx, t.tpl->cx);
      EXPECT_LE(c.y + c.cy, t.tpl->cy);
      // kStaticId may repeat, since labels all share it; any other id may appear only once.
      if (c.id != kStaticId) {
        EXPECT_TRUE(ids.insert(c.id).second) << "id " << c.id << " twice";
      }
    }
  }
}

TEST(DialogTemplates, RadioButtonsFollowTheFirstOfTheirGroup) {
  for (const NamedTemplate& t : kAllTemplates) {
    SCOPED_TRACE(t.name);
    // Starting from Label makes a Radio at the head of the list fail.
    CtlKind previous = CtlKind::Label;
    for (const CtlTemplate& c : t.tpl->controls) {
      if (c.kind == CtlKind::Radio) {
        // A Radio must follow RadioFirst or another Radio, so each group is one unbroken run.
        EXPECT_TRUE(previous == CtlKind::RadioFirst || previous == CtlKind::Radio) << c.text;
      }
      previous = c.kind;
    }
  }
}

TEST(DialogTemplates, SmallDialogsHaveOkAsDefaultAndCancel) {
  for (const DialogTemplate* tpl : {&kPwdTemplate, &kLogReqTemplate, &kSetupTemplate}) {
    SCOPED_TRACE(tpl->caption);
    bool ok = false, cancel = false;
    for (const CtlTemplate& c : tpl->controls) {
      // The flags accumulate over all controls; OK counts only as a DefaultButton and Cancel only
      // as a PushButton.
      ok |= c.id == kIdOk && c.kind == CtlKind::DefaultButton;
      cancel |= c.id == kIdCancel && c.kind == CtlKind::PushButton;
    }
    EXPECT_TRUE(ok);
    EXPECT_TRUE(cancel);
  }
}

TEST(DialogTemplates, MainWindowHoldsEveryControlItsRulesAddress) {
  std::set<int> ids;
  for (const CtlTemplate& c : kMainTemplate.controls) ids.insert(c.id);
  for (int id : {kIdTab, kIdStatus, kIdConnect, kIdLogo, kIdDisconnect, kIdFindSensor, kIdLastCommand, kIdLastAnswer,
                 kIdConnectionMenu, kIdConnectionChoice, kIdTrackerId, kIdTrackerPassword, kIdSensorId,
                 kIdSensorPassword, kIdSensorType, kIdFirmware, kIdValue, kIdTemperature, kIdVoltage,
                 kIdLastCommandLabel, kIdAnswerLabel, kIdActionsMenu, kIdLevel, kIdPortReason})
    EXPECT_TRUE(ids.count(id)) << id;
  // Every layout entry names a control of the window.
  for (const uint32_t* e = kMainLayout; *e; ++e) EXPECT_TRUE(ids.count(static_cast<int>(*e & 0xFFFF))) << *e;
}

TEST(DialogTemplates, PagesInTabOrderWithTheirTitles) {
  const std::string titles[] = {"Основные параметры ДУТ", "Таблица тарировки ДУТ", "Параметры ДУН", "Все параметры"};
  // Array position must equal the page number, so the array order is the tab order.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(kMainPages[i].page, i);
    EXPECT_EQ(UiString(kMainPages[i].titleId), titles[i]);
  }
  EXPECT_STREQ(UiString(1), "");
}

}  // namespace
}  // namespace zentrel
