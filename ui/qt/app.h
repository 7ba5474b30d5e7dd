#pragma once
// CPradexApp: start-up of the program (Qt's own texts in Russian) and the key pre-translation that
// hands every key press and release to the main window first (that is how Ctrl+Shift+F6 reaches
// it whatever has the focus).
#include <QLocale>
#include <QKeySequence>
#include <QObject>
#include <QString>
#include <Qt>
#include <cstdint>
#include <string>

class QKeyEvent;
class QTranslator;

namespace zentrel {

// The virtual-key code of a Qt key (F1 0x70 ... F24 0x87, letters and digits as their upper-case
// ASCII codes, a few control keys); 0 when it has none.
uint32_t VirtualKeyCode(int qtKey);
// The key sequence of a virtual key (F keys, letters, digits), with Ctrl when asked.
QKeySequence KeySequenceOf(uint32_t virtualKey, bool ctrl);

// The modifier keys held with the key being pre-translated.
Qt::KeyboardModifiers KeyModifiersHeld();

class CPradexApp : public QObject {
  Q_OBJECT
public:
  CPradexApp();
  ~CPradexApp() override;

  // Start-up services: the parameter catalogue, then the settings from dataDir (the default data
  // folder when empty). Returns the settings load result.
  static int InitServices(const std::string& dataDir = {});

  // Key press: code + 0x10000, key release: code, to the main resizable dialog's BroadcastKey;
  // consumed when it answers true.
  bool eventFilter(QObject* watched, QEvent* event) override;

  // Whether Qt's Russian translations (qtbase_ru) were found and are in use.
  bool QtTranslationsInstalled() const { return qtTranslationsInstalled_; }

private:
  bool InstallQtTranslations();

  QLocale previousLocale_;  // the default locale before ours, given back at the end
  QTranslator* qtTranslations_;
  bool qtTranslationsInstalled_ = false;
};

}  // namespace zentrel
