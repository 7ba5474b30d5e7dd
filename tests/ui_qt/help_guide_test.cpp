// F1 in the main window opens the technician's guide: the installed copy, else the build's,
// else a message; pressed as a real key, wherever the focus is.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "ui/qt/guide.h"
#include "ui/qt/param_pages.h"
#include "ui_fakes.h"

namespace zentrel::test {
namespace {

// A program folder inside a scratch tree, with the guide copies a case asks for; the URL
// requests are recorded instead of opening a browser.
class GuideFixture {
public:
  GuideFixture() : programDir_(root_.filePath(QStringLiteral("prefix/apps/zentrel-tool"))) {
    QDir().mkpath(programDir_);
    SetGuideProgramDir(programDir_);
    SetUrlOpener([this](const QUrl& url) {
      requested << url;
      return openerSucceeds;
    });
  }
  ~GuideFixture() {
    SetUrlOpener({});
    SetGuideProgramDir({});
  }

  QString Place(const char* relative) {
    const QString path = QDir::cleanPath(QDir(programDir_).filePath(QString::fromUtf8(relative)));
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<html></html>");
    return QFileInfo(path).canonicalFilePath();
  }

  QString ProgramDir() const { return programDir_; }

  QList<QUrl> requested;
  bool openerSucceeds = true;

private:
  QTemporaryDir root_;
  QString programDir_;
};

// Shortcuts reach only the active window, as the technician's window is when he presses a key.
void ShowActive(const MainWindowFixture& f) {
  f.dlg->show();
  f.dlg->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(f.dlg.get()));
}

struct GuideCase {
  const char* name;
  bool installed;
  bool buildTree;
  bool openerSucceeds;
  const char* expectOpened;  // which copy is requested: "installed", "build" or null
  const char* expectMessage;  // the start of the message shown, or null
};

TEST(HelpGuide, F1OpensTheInstalledGuideElseTheBuildsElseSaysWhy) {
  const GuideCase cases[] = {
      {"installed only", true, false, true, "installed", nullptr},
      {"build tree only", false, true, true, "build", nullptr},
      {"both: the installed one wins", true, true, true, "installed", nullptr},
      {"none", false, false, true, nullptr, "Руководство пользователя не найдено."},
      {"no program to open it", true, false, false, "installed", "Не удалось открыть руководство пользователя "},
  };
  for (const GuideCase& c : cases) {
    SCOPED_TRACE(c.name);
    GuideFixture guide;
    guide.openerSucceeds = c.openerSucceeds;
    const QString installed = c.installed ? guide.Place(kInstalledGuide) : QString();
    const QString built = c.buildTree ? guide.Place(kBuildTreeGuide) : QString();
    MainWindowFixture f;
    FakePrompts prompts;
    ShowActive(f);
    QTest::keyClick(f.Item<QLineEdit>(kIdSensorId), Qt::Key_F1);
    if (c.expectOpened) {
      const QString want = QString::fromUtf8(c.expectOpened) == QStringLiteral("installed") ? installed : built;
      ASSERT_EQ(guide.requested.size(), 1);
      EXPECT_EQ(guide.requested[0], QUrl::fromLocalFile(want));
    } else {
      EXPECT_TRUE(guide.requested.isEmpty());
    }
    if (c.expectMessage) {
      ASSERT_EQ(prompts.informed.size(), 1);
      EXPECT_TRUE(prompts.informed[0].startsWith(QString::fromUtf8(c.expectMessage))) << prompts.informed[0].toStdString();
    } else {
      EXPECT_TRUE(prompts.informed.isEmpty());
    }
  }
}

// The message says where the guide should be, or which file to open by hand.
TEST(HelpGuide, TheMessageNamesTheGuidesFiles) {
  GuideFixture guide;
  MainWindowFixture f;
  FakePrompts prompts;
  ShowActive(f);
  QTest::keyClick(f.Item<QLineEdit>(kIdSensorId), Qt::Key_F1);
  ASSERT_EQ(prompts.informed.size(), 1);
  for (const char* relative : {kInstalledGuide, kBuildTreeGuide}) {
    const QString place = QDir::toNativeSeparators(QDir::cleanPath(QDir(guide.ProgramDir()).filePath(QString::fromUtf8(relative))));
    EXPECT_TRUE(prompts.informed[0].contains(place)) << prompts.informed[0].toStdString() << "\n" << place.toStdString();
  }
  const QString installed = guide.Place(kInstalledGuide);
  guide.openerSucceeds = false;
  QTest::keyClick(f.Item<QLineEdit>(kIdSensorId), Qt::Key_F1);
  ASSERT_EQ(prompts.informed.size(), 2);
  EXPECT_TRUE(prompts.informed[1].endsWith(QDir::toNativeSeparators(installed))) << prompts.informed[1].toStdString();
}

TEST(HelpGuide, F1WorksFromInsideAPageAndOnlyF1) {
  GuideFixture guide;
  guide.Place(kInstalledGuide);
  MainWindowFixture f;
  FakePrompts prompts;
  ShowActive(f);
  QTest::keyClick(f.Item<QLineEdit>(kIdSensorId), Qt::Key_F2);
  QTest::keyClick(f.Item<QLineEdit>(kIdSensorId), Qt::Key_F6, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_TRUE(guide.requested.isEmpty());
  // The focus in an entry of the fuel page, a window of its own inside the tab control.
  QLineEdit* pageEdit = f.dlg->FuelPage()->findChild<QLineEdit*>();
  ASSERT_NE(pageEdit, nullptr);
  QTest::keyClick(pageEdit, Qt::Key_F1);
  EXPECT_EQ(guide.requested.size(), 1);
}

}  // namespace
}  // namespace zentrel::test
