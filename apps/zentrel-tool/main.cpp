// zentrel-tool: the ZentrelTool window. Starts the services, runs the program's message loop
// inside Qt's, and shows the main window modally until it is closed.
#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "apps/zentrel-tool/demo_tracker.h"
#include "apps/zentrel-tool/tool_options.h"
#include "connections/port_discovery.h"
#include "foundation/message_loop.h"
#include "sensor_control/sensor.h"
#include "sensor_control/settings.h"
#include "ui/log_window.h"
#include "ui/loop_bridge.h"
#include "ui/png_button.h"
#include "ui/pradex_app.h"
#include "ui/pradex_dlg.h"

using namespace zentrel;

int main(int argc, char** argv) {
  // Version and help need no display.
  for (int i = 1; i < argc; ++i) {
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

  std::vector<std::string> args;
  const QStringList qtArgs = QApplication::arguments();
  for (qsizetype i = 1; i < qtArgs.size(); ++i) args.push_back(qtArgs[i].toStdString());
  ToolOptions opt = ParseToolOptions(args);
  if (!opt.error.empty()) {
    std::fprintf(stderr, "zentrel-tool: %s\n%s", opt.error.c_str(), ToolUsage());
    return 2;
  }
  CPradexApp pradex;  // key pre-translation, Qt's own texts in Russian
  if (!pradex.QtTranslationsInstalled())
    std::fprintf(stderr, "zentrel-tool: Qt's Russian translations (qtbase_ru) not found; system dialogs stay in English\n");
  CPradexApp::InitServices(opt.dataDir);
  QApplication::setWindowIcon(QIcon(IconResourcePath(233)));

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
  CLoopBridge bridge(loop);

  bool demo = opt.demo || (opt.autoDemo && opt.port.empty() && opt.serverHost.empty() && FirstTrackerPort().empty());
  std::unique_ptr<CDemoTracker> demoTracker;
  TRef<CSensor> sensor(new CSensor);
  CPradexDlg::PortFinder finder;
  Settings& settings = AppSettings();
  if (demo) {
    demoTracker = std::make_unique<CDemoTracker>();
    sensor->SetConnectionFactory(demoTracker->Factory());
    finder = [] { return CDemoTracker::PortName(); };
    settings.mode = kModeSerial;  // start on the demo's "USB" port
    std::fprintf(stderr, "zentrel-tool: demo mode, simulated tracker and sensor\n");
  } else if (!opt.port.empty()) {
    std::string port = opt.port;
    finder = [port] { return port; };
    settings.mode = kModeSerial;
  } else if (!opt.serverHost.empty()) {
    settings.serverHost = opt.serverHost;
    settings.serverPort = opt.serverPort;
    settings.mode = kModeServer;
  }

  CPradexDlg dlg(MakeSensorBackend(sensor), finder);
  dlg.Create();
  dlg.exec();
  return 0;
}
