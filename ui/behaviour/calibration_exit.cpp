#include "ui/behaviour/calibration_exit.h"

namespace zentrel {

std::string CalibrationExit::LineText() const {
  if (Running()) return "Выключение режима тарировки датчика...";
  if (CurrentStage() == Stage::Failed) return "Режим тарировки не выключен: " + Failure();
  return {};
}

}  // namespace zentrel
