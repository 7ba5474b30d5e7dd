#include "ui/behaviour/tank_window_template.h"

namespace zentrel {
namespace {

const CtlTemplate kTankControls[] = {
    {kStaticId, CtlKind::LabelRight, "Порция, л", 4, 7, 44, 8},
    {kIdTankPortion, CtlKind::Edit, "", 50, 5, 36, 12},
    {kStaticId, CtlKind::LabelRight, "В баке сначала, л", 88, 7, 68, 8},
    {kIdTankStart, CtlKind::Edit, "", 158, 5, 36, 12},
    {kStaticId, CtlKind::LabelRight, "Объём бака, л", 196, 7, 58, 8},
    {kIdTankVolume, CtlKind::Edit, "", 256, 5, 36, 12},
    {kStaticId, CtlKind::LabelRight, "Опрос, с", 294, 7, 40, 8},
    {kIdTankPoll, CtlKind::EditDigits, "", 336, 5, 24, 12},
    {kStaticId, CtlKind::LabelRight, "Подъём R", 4, 23, 44, 8},
    {kIdTankRise, CtlKind::EditDigits, "", 50, 21, 36, 12},
    {kStaticId, CtlKind::LabelRight, "Успокоение S, с", 88, 23, 68, 8},
    {kIdTankSeconds, CtlKind::Edit, "", 158, 21, 36, 12},
    {kStaticId, CtlKind::LabelRight, "Разброс ±D", 196, 23, 58, 8},
    {kIdTankBand, CtlKind::EditDigits, "", 256, 21, 36, 12},
    {kIdTankBegin, CtlKind::PushButton, "Начать", 366, 4, 70, 14},
    {kIdTankResume, CtlKind::PushButton, "Продолжить сессию", 366, 20, 70, 14},
    {kIdTankSessionPath, CtlKind::Label, "", 4, 37, 432, 8},
    {kIdTankStatus, CtlKind::FramedLabel, "", 4, 47, 432, 18},
    {kIdTankLevelChart, CtlKind::Custom, "", 4, 68, 432, 104},
    {kIdTankCurve, CtlKind::Custom, "", 4, 176, 236, 112},
    {kStaticId, CtlKind::Label, "Точки", 244, 176, 60, 8},
    {kIdTankPoints, CtlKind::Custom, "", 244, 185, 192, 60},
    {kStaticId, CtlKind::Label, "Проверки", 244, 248, 60, 8},
    {kIdTankChecks, CtlKind::Custom, "", 244, 257, 192, 31},
    {kIdTankCapture, CtlKind::PushButton, "Записать точку (Пробел)", 4, 293, 92, 14},
    {kIdTankDelete, CtlKind::PushButton, "Удалить последнюю", 99, 293, 72, 14},
    {kIdTankRedo, CtlKind::PushButton, "Переснять последнюю", 174, 293, 76, 14},
    {kStaticId, CtlKind::LabelRight, "Литры точки", 252, 296, 46, 8},
    {kIdTankPointLitres, CtlKind::Edit, "", 300, 294, 34, 12},
    {kIdTankCorrect, CtlKind::PushButton, "Исправить", 337, 293, 44, 14},
    {kIdTankExport, CtlKind::PushButton, "Экспорт...", 384, 293, 52, 14},
    {kIdTankDemoPour, CtlKind::PushButton, "Долить (симуляция)", 4, 310, 92, 14},
    {kIdTankClose, CtlKind::PushButton, "Закрыть", 384, 310, 52, 14},
};

}  // namespace

const DialogTemplate kTankTemplate{240, "Тарировка бака", 440, 328, 8, false, false, kTankControls};
const uint32_t kTankLayout[2] = {0x00010000 | kIdTankStatus, 0};

}  // namespace zentrel
