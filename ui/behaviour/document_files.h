#pragma once
// The documents a window writes (the calibration certificate, the fuel report page): the names
// proposed for them, writing one with the line that says how it went, and the offer to open it in
// the browser. Both renderers of both windows say the same.
#include <cstdint>
#include <functional>
#include <string>

namespace zentrel {

// Opens a written document in the user's browser; false when that could not be started. The
// windows take one so tests can stand in for the browser.
using DocumentOpener = std::function<bool(const std::string& path)>;
// The platform's: xdg-open or the shell's association.
DocumentOpener SystemDocumentOpener();

// "akt-<subject>-2026-12-14.html", the subject (a vehicle's plate, a sensor ID) kept to what
// every file system takes, the date local.
std::string CertificateFileName(const std::string& subject, int64_t unixNow);

// The file-dialog filter of the pages.
inline constexpr const char* kDocumentFileFilter = "Страница HTML (*.html)";
// The button beside the line saying the document was written.
inline constexpr const char* kOpenDocumentButton = "Открыть в браузере";

struct DocumentWriteResult {
  bool written = false;
  std::string text;  // for the user (UTF-8)
};
// Writes `html` to `path` (in the file system's encoding) atomically. `what` names the document
// ("Акт тарировки"); `shownPath` is the path as the user reads it.
DocumentWriteResult WriteDocument(const std::string& path, const std::string& shownPath, const std::string& html,
                                  const std::string& what);
// When the browser could not be started.
std::string DocumentNotOpenedText(const std::string& shownPath);

// What saving a document asks of a window.
struct DocumentSaveSteps {
  // A save-file request for a page; the path in the file system's encoding and `shownPath` as
  // the user reads it, empty when cancelled.
  std::function<std::string(const std::string& proposedName, std::string& shownPath)> askFileName;
  // A problem, with the warning icon.
  std::function<void(const std::string& text)> inform;
  // The success line with kOpenDocumentButton, which runs `open`; not waited for.
  std::function<void(const std::string& text, std::function<void()> open)> offerToOpen;
  DocumentOpener open;
};
// "Сохранить отчёт...", "Акт тарировки...": asks for the file, makes the page (only once a file is
// chosen) and writes it, then offers to open it. False when cancelled or not written (said).
bool SaveDocument(const DocumentSaveSteps& steps, const std::string& proposedName, const std::string& what,
                  const std::function<std::string()>& makeHtml);

}  // namespace zentrel
