// Runs the GUI tests in one QApplication on the offscreen platform, with a private data folder
// so nothing touches the user's settings.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <cstdlib>

#include "foundation/data_folder.h"
#include "sensor_data/catalogue.h"
#include "ui/qt/picture_button.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  QTemporaryDir dataDir;
  zentrel::SetDataDirOverride(dataDir.path().toStdString());
  zentrel::InitCatalogue();
  zentrel::InitUiResources();
  return RUN_ALL_TESTS();
}
