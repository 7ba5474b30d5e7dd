// The documents' file names and the save flow both windows share.
#include "ui/behaviour/document_files.h"

#include <gtest/gtest.h>

#include "foundation/file.h"
#include "tests/foundation/temp_dir.h"

namespace zentrel {
namespace {

// Noon UTC: the same date in every usual zone.
constexpr int64_t kNoon = 1700049600;  // 2023-11-15 12:00 UTC

// The cases show that each character file systems reject, and spaces, becomes a dash, runs of
// dashes shrink to one, leading dots, slashes and dashes go, and a subject with nothing left gives
// the date alone.
TEST(CertificateFileName, KeepsWhatFileSystemsTakeAndTheDate) {
  const struct {
    const char* subject;
    const char* name;
  } cases[] = {
      {"E123456", "akt-E123456-2023-11-15.html"},
      {"А123ВС 77", "akt-А123ВС-77-2023-11-15.html"},  // a Cyrillic plate stays as it is read
      {"a/b\\c:d*e?f\"g<h>i|j", "akt-a-b-c-d-e-f-g-h-i-j-2023-11-15.html"},
      {"../../etc/passwd", "akt-etc-passwd-2023-11-15.html"},  // no way out of the folder chosen
      {"  --  ", "akt-2023-11-15.html"},
      {"", "akt-2023-11-15.html"},
  };
  // kNoon keeps the date the same in every usual time zone.
  for (const auto& c : cases) EXPECT_EQ(CertificateFileName(c.subject, kNoon), c.name) << c.subject;
}

class SaveDocumentTest : public ::testing::Test {
protected:
  DocumentSaveSteps Steps() {
    DocumentSaveSteps s;
    // The ask step records the proposed name, fills the shown form as "shown:" plus the chosen
    // path, and returns the chosen path; an empty chosen path acts as a cancel.
    s.askFileName = [this](const std::string& proposed, std::string& shown) {
      asked = proposed;
      shown = "shown:" + chosen;
      return chosen;
    };
    s.inform = [this](const std::string& text) { informed.push_back(text); };
    s.offerToOpen = [this](const std::string& text, std::function<void()> open) {
      offered.push_back(text);
      // The open action is kept rather than run, so the test decides when the user clicks it.
      action = std::move(open);
    };
    s.open = [this](const std::string& path) {
      opened.push_back(path);
      return true;
    };
    return s;
  }
  bool Save() {
    // The maker lambda counts its calls, which shows whether the page is made before or only after
    // a name is given.
    return SaveDocument(Steps(), "page.html", "Отчёт о топливе", [this] {
      ++made;
      return std::string("<p>page</p>");
    });
  }

  testing::TempDir dir;
  std::string chosen, asked;
  std::vector<std::string> informed, offered, opened;
  std::function<void()> action;
  int made = 0;
};

TEST_F(SaveDocumentTest, WritesThePageAndOpensItOnlyWhenAsked) {
  chosen = dir.Path() + "page.html";
  ASSERT_TRUE(Save());
  EXPECT_EQ(asked, "page.html");
  EXPECT_EQ(ReadFileBytes(chosen).value_or(""), "<p>page</p>");
  EXPECT_EQ(offered, std::vector<std::string>{"Отчёт о топливе сохранён: shown:" + chosen});
  EXPECT_TRUE(opened.empty());
  // Only running the offered action calls open, with the chosen path.
  action();
  EXPECT_EQ(opened, std::vector<std::string>{chosen});
  EXPECT_TRUE(informed.empty());
}

TEST_F(SaveDocumentTest, CancelledMakesAndWritesNothing) {
  // chosen is empty here, so the name question is declined and the page is never made.
  EXPECT_FALSE(Save());
  EXPECT_EQ(made, 0);
  EXPECT_TRUE(offered.empty());
  EXPECT_TRUE(informed.empty());
}

TEST_F(SaveDocumentTest, AFailedWriteIsSaidWithThePathAndOffersNothing) {
  // A folder that does not exist makes the write fail; the message carries the shown form of the
  // path.
  chosen = dir.Path() + "missing/page.html";
  EXPECT_FALSE(Save());
  EXPECT_TRUE(offered.empty());
  EXPECT_EQ(informed, std::vector<std::string>{"Отчёт о топливе не сохранён: не удалось записать файл shown:" + chosen});
}

}  // namespace
}  // namespace zentrel
