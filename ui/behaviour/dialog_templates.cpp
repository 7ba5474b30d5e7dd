#include "ui/behaviour/dialog_templates.h"

namespace zentrel {

// The control arrays are const, so each stays private to this file; the templates are the
// shared names.

// Labels are as tall as a line of the smallest font and centred on the control they name; every
// text has room at the smallest window size, where the fonts shrink less than the frames.
const CtlTemplate kMainControls[] = {
    {kIdLogo, CtlKind::Custom, "", 7, 7, 82, 73},
    {kStaticId, CtlKind::Label, "Соединение", 95, 6, 52, 10},
    {kIdConnectionChoice, CtlKind::FramedLabel, "WEB", 149, 5, 64, 12},
    {kIdConnectionMenu, CtlKind::MenuButton, "Изменить", 216, 4, 65, 14},
    {kStaticId, CtlKind::Label, "ID трекера", 95, 20, 52, 10},
    {kIdTrackerId, CtlKind::Edit, "", 149, 19, 48, 12},
    {kStaticId, CtlKind::Label, "Пароль", 199, 20, 33, 10},
    {kIdTrackerPassword, CtlKind::EditPassword, "", 234, 19, 47, 12},
    {kStaticId, CtlKind::Label, "ID датчика", 95, 34, 52, 10},
    {kIdSensorId, CtlKind::Edit, "", 149, 33, 48, 12},
    {kStaticId, CtlKind::Label, "Пароль", 199, 34, 33, 10},
    {kIdSensorPassword, CtlKind::EditPassword, "", 234, 33, 47, 12},
    {kStaticId, CtlKind::Label, "Тип датчика", 284, 8, 56, 10},
    {kIdSensorType, CtlKind::Label, "", 342, 8, 58, 10},
    {kStaticId, CtlKind::Label, "Версия ПО", 284, 19, 56, 10},
    {kIdFirmware, CtlKind::Label, "", 342, 19, 58, 10},
    {kStaticId, CtlKind::Label, "Значение", 284, 30, 56, 10},
    {kIdValue, CtlKind::Label, "", 342, 30, 58, 10},
    {kStaticId, CtlKind::Label, "Уровень", 284, 47, 56, 10},
    {kIdLevel, CtlKind::EditReadOnlyCentre, "", 342, 42, 58, 20},
    {kStaticId, CtlKind::Label, "Температура", 284, 65, 56, 10},
    {kIdTemperature, CtlKind::Label, "", 342, 65, 58, 10},
    {kStaticId, CtlKind::Label, "Напряжение", 284, 76, 56, 10},
    {kIdVoltage, CtlKind::Label, "", 342, 76, 58, 10},
    {kIdLastCommandLabel, CtlKind::Label, "Последняя команда", 7, 88, 85, 10},
    {kIdLastCommand, CtlKind::Edit, "", 94, 87, 107, 12},
    {kIdAnswerLabel, CtlKind::Label, "ответ", 204, 88, 26, 10},
    {kIdLastAnswer, CtlKind::Edit, "", 231, 87, 169, 12},
    {kIdStatus, CtlKind::StatusLine, "Состояние связи", 95, 47, 188, 22},
    {kIdConnect, CtlKind::PushButton, "Подключиться к датчику", 95, 71, 110, 14},
    {kIdTab, CtlKind::Custom, "", 7, 102, 393, 150},
    {kIdDisconnect, CtlKind::PushButton, "Отключиться от датчика", 95, 71, 110, 14},
    {kIdFindSensor, CtlKind::PushButton, "Найти датчик", 207, 71, 76, 14},
    {kIdActionsMenu, CtlKind::MenuButton, "Доп. действия", 207, 71, 76, 14},
    // Two lines of the dialog font between the buttons above and the tabs below: a failure
    // text wraps before it is cut.
    {kIdPortReason, CtlKind::WrappingLabel, "", 95, 85, 305, 17},
    {kIdProgress, CtlKind::ProgressBar, "", 95, 88, 100, 10},
    {kIdProgressText, CtlKind::Label, "", 199, 87, 201, 12},
};
const DialogTemplate kMainTemplate{135, "Morvane : Утилита настройки датчиков Зентрель BLE", 407, 259, 8, true, false,
                                   kMainControls};

// The pages shrink more than the window, as the tab bar above them keeps the height of its
// readable font. Radio buttons, entries and the labels beside them (as tall as the entry they
// name, the text centred on it) are high enough that at the smallest window, under a tall
// title bar, each still holds a line of the readable font; nothing runs over a group's title
// or frame.
const CtlTemplate kMainParamControls[] = {
    {kStaticId, CtlKind::GroupBox, "Алгоритм расчета", 5, 2, 120, 46},
    {kIdAlgorithmRadio, CtlKind::RadioFirst, "Без тарировки", 12, 16, 105, 15},
    {kIdAlgorithmRadio + 1, CtlKind::Radio, "С тарировкой", 12, 31, 105, 15},
    {kStaticId, CtlKind::GroupBox, "Диапазон уровня", 130, 2, 80, 46},
    {kIdRangeRadio, CtlKind::RadioFirst, "1024", 137, 16, 65, 15},
    {kIdRangeRadio + 1, CtlKind::Radio, "4096", 137, 31, 65, 15},
    {kStaticId, CtlKind::GroupBox, "Термокомпенсация", 215, 2, 95, 46},
    {kIdThermalRadio, CtlKind::RadioFirst, "Включена", 222, 16, 80, 15},
    {kIdThermalRadio + 1, CtlKind::Radio, "Выключена", 222, 31, 80, 15},
    {kStaticId, CtlKind::GroupBox, "Сглаживание", 5, 51, 120, 32},
    {kStaticId, CtlKind::Label, "Число [0..15]", 12, 66, 55, 13},
    {kIdSmoothing, CtlKind::EditDigits, "", 70, 66, 45, 13},
    {1098, CtlKind::PushButton, "Прочитать параметры", 5, 88, 120, 14},
    {1099, CtlKind::PushButton, "Записать параметры", 5, 106, 120, 14},
    {kStaticId, CtlKind::GroupBox, "Калибровка датчика", 130, 51, 245, 80},
    {kStaticId, CtlKind::Label, "Значение для пустого бака", 137, 66, 117, 13},
    {kIdEmptyTank, CtlKind::EditDigits, "", 255, 66, 60, 13},
    {kStaticId, CtlKind::Label, "Значение для полного бака", 137, 81, 117, 13},
    {kIdFullTank, CtlKind::EditDigits, "", 255, 81, 60, 13},
    {1102, CtlKind::PushButton, "Калибровка пустого бака", 137, 97, 115, 14},
    {1103, CtlKind::PushButton, "Калибровка полного бака", 255, 97, 115, 14},
    {1100, CtlKind::PushButton, "Ручная калибровка", 137, 114, 115, 14},
};
const DialogTemplate kMainParamTemplate{218, nullptr, 380, 134, 8, false, true, kMainParamControls};

const CtlTemplate kDuParamControls[] = {
    {kStaticId, CtlKind::Label, "Режим работы", 5, 6, 145, 13},
    {kIdTiltMode, CtlKind::EditDigits, "", 152, 6, 60, 13},
    {1247, CtlKind::PushButton, "Записать режим", 222, 5, 150, 14},
    {kStaticId, CtlKind::Label, "Нижнее калибровочное значение", 5, 24, 145, 13},
    {kIdLowerLevel, CtlKind::EditDigits, "", 152, 24, 60, 13},
    {kStaticId, CtlKind::Label, "Верхнее калибровочное значение", 5, 40, 145, 13},
    {kIdUpperLevel, CtlKind::EditDigits, "", 152, 40, 60, 13},
    {1248, CtlKind::PushButton, "Записать уровни калибровки", 222, 32, 150, 14},
    {kStaticId, CtlKind::Label, "Время включения/накопления", 5, 58, 145, 13},
    {kIdOnTime, CtlKind::EditDigits, "", 152, 58, 60, 13},
    {kStaticId, CtlKind::Label, "Время выключения", 5, 74, 145, 13},
    {kIdOffTime, CtlKind::EditDigits, "", 152, 74, 60, 13},
    {1249, CtlKind::PushButton, "Записать время", 222, 66, 150, 14},
    {1098, CtlKind::PushButton, "Прочитать параметры", 5, 100, 145, 14},
    {1246, CtlKind::PushButton, "Настройка горизонта", 222, 100, 150, 14},
};
const DialogTemplate kDuParamTemplate{236, nullptr, 380, 134, 8, false, true, kDuParamControls};

const CtlTemplate kRawControls[] = {
    {1228, CtlKind::Custom, "", 4, 4, 372, 126},
};
const DialogTemplate kRawTemplate{227, nullptr, 380, 134, 8, false, true, kRawControls};

const CtlTemplate kTarControls[] = {
    {1228, CtlKind::Custom, "", 4, 4, 192, 126},
    {1229, CtlKind::PushButton, "Прочитать таблицу", 202, 4, 90, 14},
    {kIdExportTable, CtlKind::PushButton, "Экспорт таблицы...", 202, 22, 90, 14},
};
const DialogTemplate kTarTemplate{228, nullptr, 380, 134, 8, false, true, kTarControls};

// Password dialog: both entries show what is typed. There is no second field to repeat the new
// password, so a typo the technician cannot see would lock them out of the sensor.
const CtlTemplate kPwdControls[] = {
    {kStaticId, CtlKind::Label, "Старый пароль", 7, 9, 60, 8},
    {kIdOldPassword, CtlKind::Edit, "", 70, 7, 97, 12},
    {kIdFactoryPassword, CtlKind::CheckBox, "Использовать заводской пароль", 35, 22, 135, 10},
    {kStaticId, CtlKind::Label, "Новый пароль", 7, 41, 60, 8},
    {kIdNewPassword, CtlKind::Edit, "", 70, 39, 97, 12},
    {kIdOk, CtlKind::DefaultButton, "OK", 63, 62, 50, 14},
    {kIdCancel, CtlKind::PushButton, "Cancel", 117, 62, 50, 14},
};
const DialogTemplate kPwdTemplate{235, "Изменение пароля", 174, 83, 8, false, false, kPwdControls};

const CtlTemplate kLogReqControls[] = {
    {kStaticId, CtlKind::GroupBox, "Продолжительность лога", 7, 4, 213, 34},
    {kIdHoursRadio, CtlKind::RadioFirst, "Часы", 15, 19, 40, 10},
    {kIdDaysRadio, CtlKind::Radio, "Дни", 60, 19, 40, 10},
    {kStaticId, CtlKind::LabelRight, "Количество:", 105, 20, 50, 8},
    {kIdBlockCount, CtlKind::EditDigits, "", 160, 18, 50, 12},
    {kIdOk, CtlKind::DefaultButton, "OK", 116, 43, 50, 14},
    {kIdCancel, CtlKind::PushButton, "Cancel", 170, 43, 50, 14},
};
const DialogTemplate kLogReqTemplate{238, "Чтение лога датчика", 227, 63, 8, false, false, kLogReqControls};

const CtlTemplate kSetupControls[] = {
    {kStaticId, CtlKind::GroupBox, "", 7, 4, 213, 34},
    {kIdCommandText, CtlKind::Edit, "", 15, 17, 197, 12},
    {kIdOk, CtlKind::DefaultButton, "OK", 116, 45, 50, 14},
    {kIdCancel, CtlKind::PushButton, "Cancel", 170, 45, 50, 14},
};
const DialogTemplate kSetupTemplate{223, "Ввод команды", 227, 65, 8, false, false, kSetupControls};

const CtlTemplate kServerAddressControls[] = {
    {kIdQuestionText, CtlKind::StatusLine, "", 7, 4, 256, 30},
    {kIdAnswerText, CtlKind::Edit, "", 7, 37, 256, 12},
    {kIdOk, CtlKind::DefaultButton, "OK", 159, 56, 50, 14},
    {kIdCancel, CtlKind::PushButton, "Cancel", 213, 56, 50, 14},
};
const DialogTemplate kServerAddressTemplate{0, "Адрес сервера конфигурации", 270, 77, 8, false, false,
                                            kServerAddressControls};

const CtlTemplate kTrackerPasswordControls[] = {
    {kIdQuestionText, CtlKind::StatusLine, "", 7, 4, 256, 30},
    {kIdAnswerText, CtlKind::EditPassword, "", 7, 37, 256, 12},
    {kIdOk, CtlKind::DefaultButton, "OK", 159, 56, 50, 14},
    {kIdCancel, CtlKind::PushButton, "Cancel", 213, 56, 50, 14},
};
const DialogTemplate kTrackerPasswordTemplate{0, "Пароль трекера", 270, 77, 8, false, false, kTrackerPasswordControls};

const PageEntry kMainPages[4] = {{kPageFuel, 229}, {kPageTable, 231}, {kPageTilt, 233}, {kPageAll, 230}};

const char* UiString(int id) {
  switch (id) {
    case 229: return "Основные параметры ДУТ";
    case 230: return "Все параметры";
    case 231: return "Таблица тарировки ДУТ";
    case 232: return "Дополнительно";
    case 233: return "Параметры ДУН";
    default: return "";
  }
}

const uint32_t kMainLayout[4] = {0x00E003EA, 0x00A003E9, 0x000204DB, 0};

}  // namespace zentrel
