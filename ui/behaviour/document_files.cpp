#include "ui/behaviour/document_files.h"

#include <cstdio>

#include "documents/local_time.h"
#include "foundation/default_program.h"
#include "foundation/file.h"

namespace zentrel {
namespace {

// Characters no file system of ours refuses and nothing reads as more than a name (no dots, so no
// way out of the folder chosen): other ASCII becomes one '-', letters beyond ASCII (a Cyrillic
// plate) stay.
std::string FileNamePart(const std::string& text) {
  std::string part;
  for (const unsigned char c : text) {
    const bool kept = c >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                      c == '_';
    const char added = kept ? static_cast<char>(c) : '-';
    if (added == '-' && (part.empty() || part.back() == '-')) continue;
    part += added;
  }
  if (!part.empty() && part.back() == '-') part.pop_back();
  return part;
}

}  // namespace

DocumentOpener SystemDocumentOpener() {
  return [](const std::string& path) { return OpenWithDefaultProgram(path); };
}

std::string CertificateFileName(const std::string& subject, int64_t unixNow) {
  const documents::LocalTime t = documents::ToLocal(unixNow);
  char date[16];
  std::snprintf(date, sizeof date, "%04d-%02d-%02d", t.year, t.month, t.day);
  const std::string part = FileNamePart(subject);
  return "akt-" + (part.empty() ? std::string() : part + "-") + date + ".html";
}

DocumentWriteResult WriteDocument(const std::string& path, const std::string& shownPath, const std::string& html,
                                  const std::string& what) {
  // A page is for others to read: nothing secret in it, so the umask decides as for any document.
  if (!WriteFileAtomically(path, html, 0644)) return {false, what + " не сохранён: не удалось записать файл " + shownPath};
  return {true, what + " сохранён: " + shownPath};
}

std::string DocumentNotOpenedText(const std::string& shownPath) {
  return "Не удалось открыть " + shownPath + " в браузере. Откройте файл в браузере сами.";
}

bool SaveDocument(const DocumentSaveSteps& steps, const std::string& proposedName, const std::string& what,
                  const std::function<std::string()>& makeHtml) {
  std::string shownPath;
  const std::string path = steps.askFileName(proposedName, shownPath);
  if (path.empty()) return false;
  if (shownPath.empty()) shownPath = path;
  const DocumentWriteResult result = WriteDocument(path, shownPath, makeHtml(), what);
  if (!result.written) {
    steps.inform(result.text);
    return false;
  }
  steps.offerToOpen(result.text, [open = steps.open, inform = steps.inform, path, shownPath] {
    if (!open || !open(path)) inform(DocumentNotOpenedText(shownPath));
  });
  return true;
}

}  // namespace zentrel
