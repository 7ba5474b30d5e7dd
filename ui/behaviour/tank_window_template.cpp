#include "ui/behaviour/tank_window_template.h"

namespace zentrel {
namespace {

const CtlTemplate kTankControls[] = {
    {kStaticId, CtlKind::LabelRight, "Порция, л", 4, 7, 44, 8},
    {kIdTankPortion, CtlKind::Edit, "", 50, 5, 30, 12},
    {kStaticId, CtlKind::LabelRight, "В баке сначала, л", 82, 7, 66, 8},
    {kIdTankStart, CtlKind::Edit, "", 150, 5, 30, 12},
    {kStaticId, CtlKind::LabelRight, "Объём бака, л", 182, 7, 54, 8},
    {kIdTankVolume, CtlKind::Edit, "", 238, 5, 30, 12},
    {kStaticId, CtlKind::LabelRight, "Опрос, с", 270, 7, 34, 8},
    {kIdTankPoll, CtlKind::EditDigits, "", 306, 5, 22, 12},
    {kStaticId, CtlKind::LabelRight, "Подъём R", 4, 23, 44, 8},
    {kIdTankRise, CtlKind::EditDigits, "", 50, 21, 30, 12},
    {kStaticId, CtlKind::LabelRight, "Успокоение S, с", 82, 23, 66, 8},
    {kIdTankSeconds, CtlKind::Edit, "", 150, 21, 30, 12},
    {kStaticId, CtlKind::LabelRight, "Разброс ±D", 182, 23, 54, 8},
    {kIdTankBand, CtlKind::EditDigits, "", 238, 21, 30, 12},
    {kIdTankBegin, CtlKind::PushButton, "Начать", 336, 4, 100, 14},
    {kIdTankResume, CtlKind::PushButton, "Продолжить сессию", 336, 20, 100, 14},
    {kIdTankSessionPath, CtlKind::Label, "", 4, 37, 432, 8},
    {kIdTankStatus, CtlKind::FramedLabel, "", 4, 47, 432, 18},
    {kIdTankLevelChart, CtlKind::Custom, "", 4, 68, 432, 104},
    {kIdTankCurve, CtlKind::Custom, "", 4, 176, 236, 112},
    {kStaticId, CtlKind::Label, "Точки", 244, 176, 60, 8},
    {kIdTankPoints, CtlKind::Custom, "", 244, 185, 192, 60},
    {kStaticId, CtlKind::Label, "Проверки", 244, 248, 60, 8},
    {kIdTankChecks, CtlKind::Custom, "", 244, 257, 192, 31},
    {kIdTankCapture, CtlKind::PushButton, "Записать точку (Пробел)", 4, 293, 94, 14},
    {kIdTankDelete, CtlKind::PushButton, "Удалить последнюю", 101, 293, 78, 14},
    {kIdTankRedo, CtlKind::PushButton, "Переснять последнюю", 182, 293, 84, 14},
    {kStaticId, CtlKind::LabelRight, "Литры точки", 268, 296, 44, 8},
    {kIdTankPointLitres, CtlKind::Edit, "", 314, 294, 26, 12},
    {kIdTankCorrect, CtlKind::PushButton, "Исправить", 343, 293, 44, 14},
    {kIdTankExport, CtlKind::PushButton, "Экспорт...", 390, 293, 46, 14},
    {kIdTankDemoPour, CtlKind::PushButton, "Долить (симуляция)", 4, 310, 94, 14},
    {kIdTankCertificate, CtlKind::PushButton, "Акт тарировки...", 322, 310, 65, 14},
    {kIdTankClose, CtlKind::PushButton, "Закрыть", 390, 310, 46, 14},
};

const CtlTemplate kCertificateFieldsControls[] = {
    {kStaticId, CtlKind::Label, "Эти поля войдут в акт и сохранятся в сессии.", 7, 6, 236, 8},
    {kStaticId, CtlKind::LabelRight, "Транспортное средство", 7, 22, 84, 8},
    {kIdCertVehicle, CtlKind::Edit, "", 95, 20, 148, 12},
    {kStaticId, CtlKind::LabelRight, "Бак", 7, 38, 84, 8},
    {kIdCertTank, CtlKind::Edit, "", 95, 36, 148, 12},
    {kStaticId, CtlKind::LabelRight, "Тарировку провёл", 7, 54, 84, 8},
    {kIdCertTechnician, CtlKind::Edit, "", 95, 52, 148, 12},
    {kStaticId, CtlKind::LabelRight, "Заказчик", 7, 70, 84, 8},
    {kIdCertCustomer, CtlKind::Edit, "", 95, 68, 148, 12},
    {kIdOk, CtlKind::DefaultButton, "OK", 139, 88, 50, 14},
    {kIdCancel, CtlKind::PushButton, "Отмена", 193, 88, 50, 14},
};

}  // namespace

const DialogTemplate kCertificateFieldsTemplate{0, "Акт тарировки", 250, 108, 8, false, false, kCertificateFieldsControls};
const DialogTemplate kTankTemplate{240, "Тарировка бака", 440, 328, 8, false, false, kTankControls};
const uint32_t kTankLayout[2] = {0x00010000 | kIdTankStatus, 0};

}  // namespace zentrel
