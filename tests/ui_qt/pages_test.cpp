// The parameter pages, the list pages and the three small dialogs, over the scripted sensor.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <functional>
#include <string>

#include "foundation/text_codec.h"
#include "ui/qt/list_pages.h"
#include "ui/qt/param_pages.h"
#include "ui/qt/small_dialogs.h"
#include "ui_fakes.h"

namespace zentrel::test {
namespace {

// Shorthands for the page's typed control lookup by numeric id, so each check below reads as an id
// and the state it should have.
QLineEdit* Edit(CTemplateDialog& d, int id) { return d.ItemAs<QLineEdit>(id); }
QRadioButton* Radio(CTemplateDialog& d, int id) { return d.ItemAs<QRadioButton>(id); }
// Typed over what the field holds, key by key; `between` runs after each key.
void TypeOver(QLineEdit* edit, const std::string& text, const std::function<void()>& between = {}) {
  // Ctrl+A selects the whole field so that the first key typed replaces the old text instead of
  // being added to it.
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  // One key at a time, with `between` run after each, so a page reload can land between keystrokes
  // the way a polling notice would.
  for (char c : text) {
    QTest::keyClick(edit, c);
    if (between) between();
  }
}

// Each test starts from default settings with the fuel sensor type and with the sensor in Ready,
// the one state in which the pages' buttons act, as ButtonsOnlyInReady checks.
struct PageFixture {
  PageFixture() {
    // Reset first so that no setting changed by an earlier test carries over into this one.
    AppSettings().ResetToDefaults();
    AppSettings().sensorType = kSensorFuel;
    sensor.state = kStateReady;
  }
  // `sensor` records each command it is sent as a string in `calls`, with LastCall giving the
  // newest one (for example "Param:3"). It also holds the params that the pages read and write.
  FakeSensor sensor;
  // `prompts` records every question in `asked` and takes its replies from `answers` in order.
  // With `answers` empty a question is answered Cancel, which the refusal cases below rely on.
  FakePrompts prompts;
};

// ---- fuel sensor page -----------------------------------------------------------------------

TEST(FuelPage, ShowsTheDecodedWorkMode) {
  PageFixture f;
  // Index 26 holds the work mode as a decimal string, and DecodeWorkMode fills the values derived
  // from it, which drive the radios and the smoothing field. Indexes 18 and 17 are the empty-tank
  // and full-tank levels shown in 1227 and 1228.
  f.sensor.SetValue(26, std::to_string(0x8105));
  f.sensor.params.DecodeWorkMode(0x8105);
  f.sensor.SetValue(18, "120");
  f.sensor.SetValue(17, "3900");
  CMainParamDlg page(&f.sensor);
  page.Create();
  EXPECT_TRUE(Radio(page, 1221)->isChecked());  // "С тарировкой"
  EXPECT_FALSE(Radio(page, 1220)->isChecked());
  EXPECT_TRUE(Radio(page, 1223)->isChecked());  // "4096"
  EXPECT_TRUE(Radio(page, 1224)->isChecked());  // "Включена"
  EXPECT_EQ(Edit(page, 1226)->text(), QStringLiteral("5"));
  EXPECT_EQ(Edit(page, 1227)->text(), QStringLiteral("120"));
  EXPECT_EQ(Edit(page, 1228)->text(), QStringLiteral("3900"));
  EXPECT_EQ(Radio(page, 1221)->text(), QStringLiteral("С тарировкой"));
}

TEST(FuelPage, WriteClampsSmoothingAndEncodesTheWorkMode) {
  PageFixture f;
  CMainParamDlg page(&f.sensor);
  page.Create();
  Radio(page, 1221)->setChecked(true);
  Radio(page, 1222)->setChecked(true);
  Radio(page, 1225)->setChecked(true);
  Edit(page, 1226)->setText("3");
  Edit(page, 1227)->setText("100");
  Edit(page, 1228)->setText("4000");
  page.ItemAs<QPushButton>(1099)->click();
  // Button 1099 sends a single Param:3 command, built from the work mode, yet still stores the two
  // typed levels in params.
  EXPECT_EQ(f.sensor.LastCall(), "Param:3");
  // Radios 1221, 1222 and 1225 with smoothing 3 encode to 0x183, whose low nibble is the 3 that
  // was typed.
  EXPECT_EQ(f.sensor.params.IntValue(26), 0x183);
  EXPECT_TRUE(f.sensor.params.Value(26)->valid);
  EXPECT_EQ(f.sensor.params.IntValue(18), 100);  // stored too, though only WM is sent
  EXPECT_EQ(f.sensor.params.IntValue(17), 4000);
  EXPECT_EQ(f.sensor.params.Value(17)->text, "4000");

  // 20 does not fit the four smoothing bits, so it is written as 15. Index 29 holds the same
  // clamped smoothing, and after a values notice the field shows 15 instead of the 20 that was
  // typed.
  Edit(page, 1226)->setText("20");
  page.ItemAs<QPushButton>(1099)->click();
  EXPECT_EQ(f.sensor.params.IntValue(26) & 0x0F, 15);
  EXPECT_EQ(f.sensor.params.IntValue(29), 15);
  page.UpdatePage(kNoticeValues);
  EXPECT_EQ(Edit(page, 1226)->text(), QStringLiteral("15"));
}

TEST(FuelPage, ConfirmationsGuardTheCalibrations) {
  PageFixture f;
  CMainParamDlg page(&f.sensor);
  page.Create();
  // No answers are queued yet, so this first calibration question is refused and nothing is sent.
  page.ItemAs<QPushButton>(1102)->click();  // answered Cancel
  EXPECT_TRUE(f.sensor.calls.empty());
  EXPECT_EQ(f.prompts.asked.last(), QStringLiteral("Записать текущее показание как уровень пустого бака?"));
  // Three answers for the three confirmations from 1102, 1103 and 1100. Button 1098 at the end
  // still sends Param:0 with no answer left, so it asks no question.
  f.prompts.answers = {true, true, true};
  page.ItemAs<QPushButton>(1102)->click();
  // Each calibration button sends its own command only after its question: 1102 sends Param:5 and
  // 1103 sends Param:6.
  EXPECT_EQ(f.sensor.LastCall(), "Param:5");
  page.ItemAs<QPushButton>(1103)->click();
  EXPECT_EQ(f.prompts.asked.last(), QStringLiteral("Записать текущее показание как уровень полного бака?"));
  EXPECT_EQ(f.sensor.LastCall(), "Param:6");
  Edit(page, 1227)->setText("11");
  Edit(page, 1228)->setText("22");
  // The write-levels question quotes both entries. Only after a yes are 11 and 22 stored in
  // indexes 18 and 17 and Param:4 sent.
  page.ItemAs<QPushButton>(1100)->click();
  EXPECT_EQ(f.prompts.asked.last(),
            QStringLiteral("Записать значения для пустого и полного бака в датчик?\n\nПустой бак: 11\nПолный бак: 22"));
  EXPECT_EQ(f.sensor.LastCall(), "Param:4");
  EXPECT_EQ(f.sensor.params.IntValue(18), 11);
  EXPECT_EQ(f.sensor.params.IntValue(17), 22);
  page.ItemAs<QPushButton>(1098)->click();
  EXPECT_EQ(f.sensor.LastCall(), "Param:0");
}

// Typed slowly while polling notices reload the page, then written while a notice arrives during
// the question: the typed value stays, is named in the question and is what gets written.
TEST(FuelPage, PollingKeepsTypedEntriesAndTheConfirmedValueIsWritten) {
  PageFixture f;
  f.sensor.SetValue(18, "3850");
  f.sensor.SetValue(17, "60000");
  CMainParamDlg page(&f.sensor);
  page.Create();
  QLineEdit* empty = Edit(page, 1227);
  // A values-and-status reload follows every keystroke. A page that refilled edited fields from
  // params would turn the typed digits back into 3850.
  TypeOver(empty, "4000", [&] { page.UpdatePage(kNoticeValues | kNoticeStatus); });
  EXPECT_EQ(empty->text(), QStringLiteral("4000"));
  // A field the user left alone still follows the values.
  f.sensor.SetValue(17, "61000");
  // Field 1228 was never touched, so this reload replaces its 60000 with the new 61000.
  page.UpdatePage(kNoticeValues);
  EXPECT_EQ(Edit(page, 1228)->text(), QStringLiteral("61000"));

  f.prompts.answers = {true};
  // whileAsking runs while the question is open: the params change and the page reloads. The
  // question text and the write must still carry 4000 and 61000, the entries on screen when the
  // button was pressed, not 3850 and 62000.
  f.prompts.whileAsking = [&] {
    f.sensor.SetValue(18, "3850");
    f.sensor.SetValue(17, "62000");
    page.UpdatePage(kNoticeValues);
  };
  page.ItemAs<QPushButton>(1100)->click();
  EXPECT_EQ(f.prompts.asked.last(),
            QStringLiteral("Записать значения для пустого и полного бака в датчик?\n\nПустой бак: 4000\nПолный бак: 61000"));
  EXPECT_EQ(f.sensor.LastCall(), "Param:4");
  EXPECT_EQ(f.sensor.params.IntValue(18), 4000);
  EXPECT_EQ(f.sensor.params.IntValue(17), 61000);

  // Written: the field follows the values again.
  f.prompts.whileAsking = nullptr;
  // Once its value has been confirmed and written, the field is no longer held as edited, so the
  // next values notice puts 3900 in place of 4000.
  f.sensor.SetValue(18, "3900");
  page.UpdatePage(kNoticeValues);
  EXPECT_EQ(empty->text(), QStringLiteral("3900"));
}

TEST(FuelPage, ReloadGivesEditedFieldsBackAndRadiosCountAsEdits) {
  PageFixture f;
  f.sensor.params.DecodeWorkMode(0x8105);
  f.sensor.SetValue(26, std::to_string(0x8105));
  CMainParamDlg page(&f.sensor);
  page.Create();
  // A click on a radio counts as an edit, just as typing in 1228 does. The reload at 159 keeps
  // both instead of restoring the sensor's mode.
  Radio(page, 1220)->click();  // "Без тарировки", against the sensor's "С тарировкой"
  TypeOver(Edit(page, 1228), "7");
  page.UpdatePage(kNoticeValues);
  EXPECT_TRUE(Radio(page, 1220)->isChecked());
  EXPECT_EQ(Edit(page, 1228)->text(), QStringLiteral("7"));
  // A refused question writes nothing and keeps the edits.
  page.ItemAs<QPushButton>(1100)->click();
  EXPECT_TRUE(f.sensor.calls.empty());
  page.UpdatePage(kNoticeValues);
  EXPECT_EQ(Edit(page, 1228)->text(), QStringLiteral("7"));
  // Reading the parameters drops every edit. After Param:0 a reload shows the params again: 1221
  // follows 0x8105, and 1228 shows 0 because index 17 was never set in this test.
  page.ItemAs<QPushButton>(1098)->click();  // "Прочитать параметры"
  EXPECT_EQ(f.sensor.LastCall(), "Param:0");
  page.UpdatePage(kNoticeValues);
  EXPECT_TRUE(Radio(page, 1221)->isChecked());
  EXPECT_EQ(Edit(page, 1228)->text(), QStringLiteral("0"));
}

TEST(FuelPage, EmptyEntryWritesNothing) {
  PageFixture f;
  CMainParamDlg page(&f.sensor);
  page.Create();
  // An emptied field stops the write before any command: `calls` stays empty and index 26 stays
  // invalid.
  Edit(page, 1227)->setText("");
  page.ItemAs<QPushButton>(1099)->click();
  EXPECT_TRUE(f.sensor.calls.empty());
  EXPECT_FALSE(f.sensor.params.Value(26)->valid);
}

TEST(ParameterPages, ButtonsOnlyInReady) {
  PageFixture f;
  CMainParamDlg fuel(&f.sensor);
  CDuParamDlg tilt(&f.sensor);
  fuel.Create();
  tilt.Create();
  // Each state from kStateIdle to kStateFinished in turn. Every listed button on both pages must
  // be enabled only when the state is kStateReady.
  for (int state = kStateIdle; state <= kStateFinished; ++state) {
    SCOPED_TRACE(state);
    f.sensor.state = state;
    fuel.UpdatePage(kNoticeStatus);
    tilt.UpdatePage(kNoticeStatus);
    for (int id : {1098, 1099, 1100, 1102, 1103}) EXPECT_EQ(fuel.Item(id)->isEnabled(), state == kStateReady) << id;
    for (int id : {1098, 1246, 1247, 1248, 1249}) EXPECT_EQ(tilt.Item(id)->isEnabled(), state == kStateReady) << id;
  }
  // A handler called outside Ready does nothing either.
  f.sensor.state = kStateSendSensorCommand;
  // Calling the handlers directly goes past the disabled buttons, so here the handlers' own state
  // check is what keeps `calls` empty.
  fuel.OnButton(1099);
  tilt.OnButton(1249);
  EXPECT_TRUE(f.sensor.calls.empty());
}

// ---- tilt sensor page -----------------------------------------------------------------------

TEST(TiltPage, WritesStoreAllFiveValuesAndSendTheirCommand) {
  PageFixture f;
  // Indexes 32 and 33 appear on the tilt page (32 in field 1245) and are not typed over, yet the
  // write at 217 stores them beside the three typed values.
  f.sensor.SetValue(32, "30");
  f.sensor.SetValue(33, "60");
  CDuParamDlg page(&f.sensor);
  page.Create();
  EXPECT_EQ(Edit(page, 1245)->text(), QStringLiteral("30"));
  Edit(page, 1244)->setText("7");
  Edit(page, 1227)->setText("100");
  Edit(page, 1228)->setText("900");
  // Button 1248 stores indexes 26, 18, 17, 32 and 33 and sends one Param:4.
  page.ItemAs<QPushButton>(1248)->click();
  EXPECT_EQ(f.sensor.LastCall(), "Param:4");
  const struct {
    uint32_t index;
    int value;
  } stored[] = {{26, 7}, {18, 100}, {17, 900}, {32, 30}, {33, 60}};
  for (auto s : stored) {
    EXPECT_EQ(f.sensor.params.IntValue(s.index), s.value) << s.index;
    EXPECT_TRUE(f.sensor.params.Value(s.index)->valid) << s.index;
  }
  // Button 1247 sends Param:3 and 1249 sends Param:10 without asking. Button 1246 asks first, so
  // its unanswered first click leaves Param:10 as the last call.
  page.ItemAs<QPushButton>(1247)->click();
  EXPECT_EQ(f.sensor.LastCall(), "Param:3");
  page.ItemAs<QPushButton>(1249)->click();
  EXPECT_EQ(f.sensor.LastCall(), "Param:10");
  page.ItemAs<QPushButton>(1246)->click();  // Cancel
  EXPECT_EQ(f.prompts.asked.last(), QStringLiteral("Настроить горизонт в датчик?"));
  EXPECT_EQ(f.sensor.LastCall(), "Param:10");
  f.prompts.answers = {true};
  page.ItemAs<QPushButton>(1246)->click();
  EXPECT_EQ(f.sensor.LastCall(), "Param:11");
}

// ---- list pages -----------------------------------------------------------------------------

TEST(ListPages, BeforeAnyAnswer) {
  PageFixture f;
  CRawDlg raw(&f.sensor);
  CTarDlg tar(&f.sensor);
  raw.Create();
  tar.Create();
  // The parameter list has no rows until some value is valid. The calibration table always has 50
  // rows numbered from 1, with "нд" in both columns until a point arrives.
  EXPECT_EQ(raw.List()->rowCount(), 0);
  ASSERT_EQ(tar.List()->rowCount(), 50);
  for (int row = 0; row < 50; ++row) {
    EXPECT_EQ(tar.List()->Cell(row, 0), QString::number(row + 1));
    EXPECT_EQ(tar.List()->Cell(row, 1), QStringLiteral("нд"));
    EXPECT_EQ(tar.List()->Cell(row, 2), QStringLiteral("нд"));
  }
  EXPECT_TRUE(raw.List()->showGrid());
  EXPECT_EQ(raw.List()->selectionBehavior(), QAbstractItemView::SelectRows);
  QStringList headers;
  // Header texts are gathered alternately, raw then tar, for each column, which gives the
  // interleaved order expected below.
  for (int c = 0; c < 3; ++c) headers << raw.List()->horizontalHeaderItem(c)->text() << tar.List()->horizontalHeaderItem(c)->text();
  EXPECT_EQ(headers, (QStringList{"Парам.", "№", "Назначение", "Уровень", "Значение", "Литры"}));
}

TEST(ListPages, ParameterListShowsValidValuesAndHidesDerivedNames) {
  PageFixture f;
  CRawDlg raw(&f.sensor);
  raw.Create();
  f.sensor.SetValue(1, "812");
  f.sensor.SetValue(27, "1");
  // Index 141 is given as the bytes of the _w1251 literal and must show up decoded as ДУТ.
  f.sensor.SetValue(141, "ДУТ"_w1251.data(), 0);
  // A notice without the kNoticeValues bit leaves the list as it is.
  raw.UpdatePage(kNoticeStatus);  // values bit not set: nothing
  EXPECT_EQ(raw.List()->rowCount(), 0);
  raw.UpdatePage(kNoticeValues);
  // One row per valid value, in index order: 1, 27, 141. Row 0 is named UL. Index 27 has an empty
  // name column, but its second column is filled.
  ASSERT_EQ(raw.List()->rowCount(), 3);
  EXPECT_EQ(raw.List()->Cell(0, 0), QStringLiteral("UL"));
  EXPECT_EQ(raw.List()->Cell(0, 2), QStringLiteral("812"));
  EXPECT_TRUE(raw.List()->Cell(1, 0).isEmpty());  // wm_alg
  EXPECT_FALSE(raw.List()->Cell(1, 1).isEmpty());
  EXPECT_EQ(raw.List()->Cell(1, 2), QStringLiteral("1"));
  EXPECT_EQ(raw.List()->Cell(2, 2), QStringLiteral("ДУТ"));
  // Fewer valid values: the list is rebuilt.
  f.sensor.params.Value(27)->Reset();
  // Index 27 is now invalid, so the list is rebuilt with two rows, and row 1 becomes index 141
  // with the name VD.
  raw.UpdatePage(kNoticeValues);
  ASSERT_EQ(raw.List()->rowCount(), 2);
  EXPECT_EQ(raw.List()->Cell(1, 0), QStringLiteral("VD"));
}

TEST(ListPages, CalibrationTableColumns) {
  PageFixture f;
  CTarDlg tar(&f.sensor);
  tar.Create();
  // Row r reads index 39 + 2r for its first column and 40 + 2r for its second. For row 49 that is
  // 39 + 98 = 137. A missing index shows "нд" in that cell only.
  f.sensor.SetValue(39, "10");   // FT1
  f.sensor.SetValue(40, "5");    // FL1
  f.sensor.SetValue(42, "77");   // FL2 only
  f.sensor.SetValue(137, "4000");  // FT50
  tar.UpdatePage(kNoticeValues);
  ASSERT_EQ(tar.List()->rowCount(), 50);
  EXPECT_EQ(tar.List()->Cell(0, 1), QStringLiteral("10"));
  EXPECT_EQ(tar.List()->Cell(0, 2), QStringLiteral("5"));
  EXPECT_EQ(tar.List()->Cell(1, 1), QStringLiteral("нд"));
  EXPECT_EQ(tar.List()->Cell(1, 2), QStringLiteral("77"));
  EXPECT_EQ(tar.List()->Cell(49, 1), QStringLiteral("4000"));
  EXPECT_EQ(tar.List()->Cell(49, 2), QStringLiteral("нд"));
}

TEST(ListPages, ReadTableButtonFollowsReady) {
  PageFixture f;
  CTarDlg tar(&f.sensor);
  tar.Create();
  auto* button = tar.ItemAs<QPushButton>(1229);
  EXPECT_EQ(button->text(), QStringLiteral("Прочитать таблицу"));
  EXPECT_TRUE(button->isEnabled());
  // The table button sends Param:2.
  button->click();
  EXPECT_EQ(f.sensor.LastCall(), "Param:2");
  f.sensor.state = kStateSendSensorCommand;
  tar.UpdatePage(kNoticeStatus);
  EXPECT_FALSE(button->isEnabled());
  // Called directly outside Ready, OnReadTable sends nothing, so the single earlier call is all
  // there is.
  tar.OnReadTable();
  EXPECT_EQ(f.sensor.calls.size(), 1u);
  f.sensor.state = kStateReady;
  tar.UpdatePage(kNoticeStatus);
  EXPECT_TRUE(button->isEnabled());
}

TEST(ListPages, RowsAreAsTallAsTheirFontAndFollowTheWindowsScale) {
  MainWindowFixture f;
  f.dlg->show();
  f.dlg->Tab()->SelectPage(kPageTable);
  CTarListCtrl* list = f.dlg->TablePage()->List();
  const QSize initial = f.dlg->size();
  int previous = 0;
  // Sizes from two thirds of the first size up to double. At each size, row 0 must be at least the
  // font's line height and at most six pixels more, and row 49 must be as high as row 0.
  for (double scale : {2.0 / 3.0, 1.0, 1.5, 2.0}) {
    f.dlg->resize(static_cast<int>(initial.width() * scale), static_cast<int>(initial.height() * scale));
    SCOPED_TRACE(scale);
    const int line = list->fontMetrics().height();
    EXPECT_GE(list->rowHeight(0), line);
    EXPECT_LE(list->rowHeight(0), line + 6);
    EXPECT_EQ(list->rowHeight(49), list->rowHeight(0));
    if (scale >= 1.0) {
      EXPECT_GT(list->rowHeight(0), previous);  // grows with the window
    }
    previous = list->rowHeight(0);
  }
  // Back at the first size, viewport height divided by row height counts the whole rows in view.
  f.dlg->resize(initial);
  // At the window's first size many more of the 50 points are in view than the style's rows allow.
  EXPECT_GE(list->viewport()->height() / list->rowHeight(0), 8);
}

// ---- small dialogs --------------------------------------------------------------------------

struct PwdCase {
  // One row of the table below: the two texts typed, whether the factory box is checked, and
  // whether OK should then be enabled.
  const char* oldText;
  const char* newText;
  bool factory;
  bool ok;
};

// The rule itself is tested in the behaviour layer; here the dialog's OK button follows it.
TEST(PasswordDialog, OkFollowsTheEntries) {
  // Read row by row: empty old and new passwords are refused, as is any non-digit or a space. An
  // empty old password with the factory box checked is refused, while "42" with the box checked is
  // accepted.
  const PwdCase cases[] = {
      {"", "", false, false},   {"", "123", false, true},  {"", "123", true, false}, {"12a", "1", false, false},
      {"1", "x", false, false}, {"42", "", false, true},   {"42", "", true, true},   {"4 2", "", false, false},
  };
  PageFixture f;
  CPwdDlg dlg(&f.sensor, nullptr);
  // One dialog serves every case. The checkbox is clicked only when its state differs, so the OK
  // button (id 1) reflects the current case alone.
  for (const PwdCase& c : cases) {
    SCOPED_TRACE(std::string(c.oldText) + "/" + c.newText + (c.factory ? "/factory" : ""));
    Edit(dlg, 1239)->setText(c.oldText);
    Edit(dlg, 1240)->setText(c.newText);
    if (dlg.ItemAs<QCheckBox>(1241)->isChecked() != c.factory) dlg.ItemAs<QCheckBox>(1241)->click();
    EXPECT_EQ(dlg.Item(1)->isEnabled(), c.ok);
  }
}

TEST(PasswordDialog, TypedPasswordsCanBeRead) {
  PageFixture f;
  CPwdDlg dlg(&f.sensor, nullptr);
  dlg.show();
  // displayText is what the field draws, unlike text(). A masking echo mode would make it differ
  // from what was typed.
  QTest::keyClicks(Edit(dlg, 1239), QStringLiteral("1234"));
  QTest::keyClicks(Edit(dlg, 1240), QStringLiteral("98765"));
  // What is on screen is what was typed: a new password with a typo would lock the sensor.
  EXPECT_EQ(Edit(dlg, 1239)->displayText(), QStringLiteral("1234"));
  EXPECT_EQ(Edit(dlg, 1240)->displayText(), QStringLiteral("98765"));
}

TEST(PasswordDialog, OkSendsTheChange) {
  PageFixture f;
  CPwdDlg dlg(&f.sensor, nullptr);
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Изменение пароля"));
  EXPECT_FALSE(dlg.Item(1)->isEnabled());
  Edit(dlg, 1239)->setText("1234");
  // Accepting with only the old password entered sends Param:9, with old 1234, new 0 and the
  // factory flag off.
  dlg.accept();
  EXPECT_EQ(f.sensor.LastCall(), "Param:9");
  EXPECT_EQ(f.sensor.params.oldPassword, 1234u);
  EXPECT_EQ(f.sensor.params.newPassword, 0u);
  EXPECT_FALSE(f.sensor.params.factory);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);

  // A second dialog accepted while the sensor is not Ready sends nothing and does not close as
  // Accepted.
  CPwdDlg again(&f.sensor, nullptr);
  Edit(again, 1240)->setText("77");
  f.sensor.state = kStateReadSensorLog;  // left Ready meanwhile: stays open
  again.accept();
  EXPECT_EQ(f.sensor.calls.size(), 1u);
  EXPECT_NE(again.result(), QDialog::Accepted);
}

TEST(LogRequestDialog, OkFollowsCountAndUnit) {
  PageFixture f;
  CLogReqDlg dlg(&f.sensor, nullptr);
  // Defaults are count 1 with radio 1248, and OK is enabled.
  EXPECT_EQ(Edit(dlg, 1250)->text(), QStringLiteral("1"));
  EXPECT_TRUE(Radio(dlg, 1248)->isChecked());
  EXPECT_TRUE(dlg.Item(1)->isEnabled());
  Edit(dlg, 1250)->setText("48");
  EXPECT_TRUE(dlg.Item(1)->isEnabled());
  Radio(dlg, 1249)->click();  // days: 48 days is too much at once
  EXPECT_FALSE(dlg.Item(1)->isEnabled());
  // With 1249 selected the count is taken in days of 24 hours: 2 becomes LogRead:48.
  Edit(dlg, 1250)->setText("2");
  EXPECT_TRUE(dlg.Item(1)->isEnabled());
  dlg.accept();
  EXPECT_EQ(f.sensor.LastCall(), "LogRead:48");
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

TEST(CommandDialog, OkNeedsTextAndReady) {
  PageFixture f;
  CSetupDlg dlg(&f.sensor, nullptr);
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Ввод команды"));
  EXPECT_FALSE(dlg.Item(1)->isEnabled());
  // OK is enabled once the field has text, but accept() outside Ready sends nothing.
  Edit(dlg, 1212)->setText("GA");
  EXPECT_TRUE(dlg.Item(1)->isEnabled());
  f.sensor.state = kStateSendSensorCommand;
  dlg.accept();
  EXPECT_TRUE(f.sensor.calls.empty());
  f.sensor.state = kStateReady;
  // The command goes out as "User:" followed by the text in Windows-1251, which is why the
  // expected string uses the _w1251 literal.
  Edit(dlg, 1212)->setText(QStringLiteral("ZZ:Тест"));
  dlg.accept();
  EXPECT_EQ(f.sensor.LastCall(), "User:ZZ:" + std::string("Тест"_w1251));
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

}  // namespace
}  // namespace zentrel::test
