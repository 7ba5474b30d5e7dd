// zentrel-tool: the ZentrelTool window. Starts the services, runs the program's message loop
// inside Qt's, and shows the main window modally until it is closed.
#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "apps/zentrel-tool/tool_connection.h"
#include "apps/zentrel-tool/tool_options.h"
#include "foundation/message_loop.h"
#include "sensor_control/sensor.h"
#include "sensor_control/settings.h"
#include "ui/qt/log_window.h"
#include "ui/qt/loop_bridge.h"
#include "ui/qt/picture_button.h"
#include "ui/qt/app.h"
#include "ui/qt/main_dialog.h"

using namespace zentrel;

// Exits with 0 after version, help or a closed window, 2 for a refused command line and 1 when a
// saved log cannot be loaded.
int main(int argc, char** argv) {
  // Version and help need no display.
  for (int i = 1; i < argc; ++i) {
    // This scan of the raw arguments runs before QApplication is constructed, so these two answers
    // need no display.
    std::string a = argv[i];
    if (a == "--version") {
      std::printf("ZentrelTool %s\n", ZENTREL_VERSION_TEXT);
      return 0;
    }
    if (a == "--help" || a == "-h") {
      std::fputs(ToolUsage(), stdout);
      return 0;
    }
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("ZentrelTool"));
  QApplication::setApplicationVersion(QStringLiteral(ZENTREL_VERSION_TEXT));

  // Index 0 is the program name, which ParseToolOptions does not expect.
  std::vector<std::string> args;
  const QStringList qtArgs = QApplication::arguments();
  for (qsizetype i = 1; i < qtArgs.size(); ++i) args.push_back(qtArgs[i].toStdString());
  ToolOptions opt = ParseToolOptions(args);
  // Only the first error found is kept, so the message names the earliest fault, followed by the
  // usage text.
  if (!opt.error.empty()) {
    std::fprintf(stderr, "zentrel-tool: %s\n%s", opt.error.c_str(), ToolUsage());
    return 2;
  }
  CPradexApp pradex;  // key pre-translation, Qt's own texts in Russian
  // Missing translations only warn; the program goes on.
  if (!pradex.QtTranslationsInstalled())
    std::fprintf(stderr, "zentrel-tool: Qt's Russian translations (qtbase_ru) not found; system dialogs stay in English\n");
  CPradexApp::InitServices(opt.dataDir);
  QApplication::setWindowIcon(QIcon(IconResourcePath(233)));

  // The log path runs Qt's own loop alone, without the bridge or a sensor.
  if (!opt.openLog.empty()) {
    // A saved log needs neither the tracker nor the main window.
    LogViewData data;
    std::string error;
    if (!LoadLogFile(opt.openLog, data, error)) {
      std::fprintf(stderr, "zentrel-tool: %s\n", error.c_str());
      return 1;
    }
    auto* window = new CLogWindow(std::move(data));
    window->show();
    return QApplication::exec();
  }

  TMessageLoop& loop = TMessageLoop::Current();
  // The bridge runs the thread's own message loop inside Qt's, and it stays alive until main
  // returns, after dlg.exec().
  CLoopBridge bridge(loop);

  TRef<CSensor> sensor(new CSensor);
  // This may install the demo's connection factory and sets settings.mode, so it must run before
  // the dialog is built.
  ToolConnection connection = ChooseToolConnection(opt, *sensor, AppSettings());
  if (connection.demo) std::fprintf(stderr, "zentrel-tool: demo mode, simulated tracker and sensor\n");

  CPradexDlg dlg(MakeSensorBackend(sensor), connection.finder);
  // The raw pointer is safe to hold here because connection is declared before dlg and so outlives
  // it.
  if (connection.demo) dlg.SetDemoPour([demo = connection.demo.get()](double litres) { demo->Pour(litres); });
  dlg.Create();
  dlg.exec();
  return 0;
}
