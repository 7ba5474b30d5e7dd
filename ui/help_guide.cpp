#include "ui/help_guide.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

#include "ui/user_prompts.h"

namespace zentrel {

namespace {

UrlOpener& Opener() {
  static UrlOpener opener;
  return opener;
}

QString& ProgramDirOverride() {
  static QString dir;
  return dir;
}

}  // namespace

QString FindGuide(const QString& programDir) {
  // The installed copy first: an installed program must not show a stale build's guide.
  for (const char* relative : {kInstalledGuide, kBuildTreeGuide}) {
    QFileInfo file(QDir(programDir).filePath(QString::fromUtf8(relative)));
    if (file.isFile()) return file.canonicalFilePath();
  }
  return QString();
}

void OpenGuide(QWidget* parent) {
  const QString dir = ProgramDirOverride().isEmpty() ? QCoreApplication::applicationDirPath() : ProgramDirOverride();
  const QString guide = FindGuide(dir);
  if (guide.isEmpty()) {
    UserPrompts().Inform(parent, QStringLiteral("Руководство пользователя не найдено. Оно устанавливается "
                                                "вместе с программой в папку /usr/share/doc/zentrel-tool/guide."));
    return;
  }
  const QUrl url = QUrl::fromLocalFile(guide);
  const bool opened = Opener() ? Opener()(url) : QDesktopServices::openUrl(url);
  if (!opened)
    UserPrompts().Inform(parent, QStringLiteral("Не удалось открыть руководство пользователя %1! Откройте этот файл в браузере.")
                                     .arg(QDir::toNativeSeparators(guide)));
}

void SetUrlOpener(UrlOpener opener) { Opener() = std::move(opener); }

void SetGuideProgramDir(const QString& dir) { ProgramDirOverride() = dir; }

}  // namespace zentrel
