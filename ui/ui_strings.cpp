#include "ui/resizable.h"

namespace zentrel {

// The string table: tab titles by id. 232 is kept for the unused "more" page.
QString LoadUiString(int id) {
  switch (id) {
    case 229: return QStringLiteral("Основные параметры ДУТ");
    case 230: return QStringLiteral("Все параметры");
    case 231: return QStringLiteral("Таблица тарировки ДУТ");
    case 232: return QStringLiteral("Дополнительно");
    case 233: return QStringLiteral("Параметры ДУН");
    default: return QString();
  }
}

}  // namespace zentrel
