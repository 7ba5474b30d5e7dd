#include "ui/qt/app.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "foundation/data_folder.h"
#include "sensor_control/settings.h"
#include "sensor_data/catalogue.h"
#include "ui/qt/picture_button.h"
#include "ui/qt/resizable.h"

namespace zentrel {

namespace {
Qt::KeyboardModifiers g_modifiers;
}

Qt::KeyboardModifiers KeyModifiersHeld() { return g_modifiers; }

uint32_t VirtualKeyCode(int key) {
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 0x70 + static_cast<uint32_t>(key - Qt::Key_F1);
  if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) return static_cast<uint32_t>(key);
  switch (key) {
    case Qt::Key_Backspace: return 0x08;
    case Qt::Key_Tab: return 0x09;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 0x0D;
    case Qt::Key_Shift: return 0x10;
    case Qt::Key_Control: return 0x11;
    case Qt::Key_Alt: return 0x12;
    case Qt::Key_Escape: return 0x1B;
    case Qt::Key_Space: return 0x20;
    case Qt::Key_Left: return 0x25;
    case Qt::Key_Up: return 0x26;
    case Qt::Key_Right: return 0x27;
    case Qt::Key_Down: return 0x28;
    case Qt::Key_Delete: return 0x2E;
    default: return 0;
  }
}

QKeySequence KeySequenceOf(uint32_t virtualKey, bool ctrl) {
  int key = 0;
  if (virtualKey >= 0x70 && virtualKey <= 0x87) {
    key = Qt::Key_F1 + static_cast<int>(virtualKey - 0x70);
  } else if ((virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9')) {
    key = static_cast<int>(virtualKey);  // Qt's letter and digit keys are their ASCII codes
  }
  return QKeySequence(ctrl ? QKeyCombination(Qt::ControlModifier, static_cast<Qt::Key>(key))
                           : QKeyCombination(static_cast<Qt::Key>(key)));
}

CPradexApp::CPradexApp() : qtTranslations_(new QTranslator(this)) {
  InitUiResources();
  // Russian whatever the desktop's locale: dates, month names and file kinds in Qt's dialogs.
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  if (qApp) {
    qApp->installEventFilter(this);
    qtTranslationsInstalled_ = InstallQtTranslations();
  }
}

CPradexApp::~CPradexApp() {
  QLocale::setDefault(previousLocale_);
  if (qApp) {
    qApp->removeEventFilter(this);
    QCoreApplication::removeTranslator(qtTranslations_);
  }
}

bool CPradexApp::InstallQtTranslations() {
  // The program speaks Russian; Qt's own dialogs and standard buttons (the file dialog, message
  // box buttons, edit menus) should too, whatever the desktop's language.
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  if (!qtTranslations_->load(QStringLiteral("qtbase_ru"), folder)) return false;
  return QCoreApplication::installTranslator(qtTranslations_);
}

int CPradexApp::InitServices(const std::string& dataDir) {
  if (!dataDir.empty()) SetDataDirOverride(dataDir);
  InitCatalogue();
  return InitSettings();
}

bool CPradexApp::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
  CResizableDialog* main = CResizableDialog::MainResizableDialog();
  if (!main || !watched->isWidgetType()) return false;
  // Only keys typed into the main window itself: a small dialog or message box over it keeps its
  // keys (F6 there is its own, and Ctrl+Shift+F6 must not switch the mode behind a question).
  if (static_cast<QWidget*>(watched)->window() != main) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  g_modifiers = key->modifiers();
  uint32_t code = VirtualKeyCode(key->key());
  if (event->type() == QEvent::KeyPress) code += 0x10000;
  return main->BroadcastKey(code);
}

}  // namespace zentrel
