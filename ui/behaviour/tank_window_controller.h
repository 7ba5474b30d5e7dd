#pragma once
// TankWindowController: the tank calibration window without a toolkit. The run on the sensor is
// tank::CalibrationRun's (the calibration mode, the level reads, the points, the stored session,
// the lost link); this adapts it to the window: the entries, keys, charts' data, table files and
// what the view shows. It writes nothing else to the sensor; leaving the mode is the main
// window's (CalibrationExit), as it has to outlive this window. Both renderers implement
// ITankWindowView and hand every user action and every state machine notice to the controller.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/file_lock.h"
#include "foundation/message_loop.h"
#include "tank/calibration_run.h"
#include "tank/session_store.h"
#include "tank/tank_session.h"
#include "ui/behaviour/backend_level_source.h"
#include "ui/behaviour/document_files.h"
#include "ui/behaviour/sensor_backend.h"
#include "ui/behaviour/tank_window_rules.h"
#include "ui/behaviour/tank_window_template.h"

namespace zentrel {

class ITankWindowView {
public:
  virtual ~ITankWindowView() = default;

  // Controls of kTankTemplate, by id. Texts are UTF-8.
  virtual void SetText(int id, const std::string& text) = 0;
  virtual std::string Text(int id) const = 0;
  virtual void SetEnabled(int id, bool enabled) = 0;
  virtual void SetVisible(int id, bool visible) = 0;
  virtual void ShowPoints(const std::vector<std::string>& rows, std::optional<size_t> selected) = 0;
  virtual void ShowChecks(const std::vector<std::string>& rows) = 0;
  virtual void ShowCharts(const TankChartData& data) = 0;
  // A point was captured by itself: the technician may be at the filler neck, not at the
  // screen, so the view both flashes and sounds.
  virtual void CaptureCue() = 0;
  virtual void Inform(const std::string& text) = 0;  // a problem: the warning icon
  // A success (a file written): the information icon.
  virtual void InformDone(const std::string& text) { Inform(text); }
  // A save-file request offering TableFileTypes(); the chosen path in the file system's encoding
  // and the chosen type, empty when cancelled. `shownPath` as the user reads it.
  virtual std::string AskTableFileName(const std::string& proposedName, size_t& typeIndex, std::string& shownPath) = 0;
  // kCertificateFieldsTemplate filled from `identity`; false when cancelled, else the four
  // fields typed are in it.
  virtual bool AskCertificateFields(tank::TankIdentity& identity) = 0;
  // A save-file request for a page (kDocumentFileFilter); as AskTableFileName.
  virtual std::string AskDocumentFileName(const std::string& proposedName, std::string& shownPath) = 0;
  // The success line with a button (kOpenDocumentButton) that runs `open` when chosen; like
  // Inform it does not wait for the answer.
  virtual void OfferToOpen(const std::string& text, std::function<void()> open) = 0;
};

// A session file read from disk, to be shown without its sensor.
struct StoredTankSession {
  std::string path;  // UTF-8
  tank::StoredSession session;
};
// Reads a session file the user chose; nullopt and the message to show (Russian) when it is
// damaged or no session of ours.
std::optional<StoredTankSession> ReadStoredTankSession(const std::string& path, const std::string& shownPath,
                                                       std::string& message);
// Where the open dialog for a session starts: the sessions folder, or "" when there is none yet.
std::string TankSessionStartFolder();

struct TankWindowOptions {
  std::string sensorId;
  // Pours litres into the simulated tank; set only in the demo.
  std::function<void(double litres)> demoPour;
  // Unix seconds for the name of a new session file.
  std::function<int64_t()> unixNow;
  // Set: the window shows this session (TankPhase::Stored) and never talks to the sensor.
  std::optional<StoredTankSession> stored;
  // Told true when the window put the sensor in calibration mode, false when it is closed while
  // the mode is its own (the main window then ends the mode and reads the flag back).
  std::function<void(bool inMode)> calibrationMode;
};

class TankWindowController : private IEventTarget, private tank::ICalibrationRunEvents {
public:
  TankWindowController(ISensorBackend& sensor, ITankWindowView& view, TankWindowOptions options);
  ~TankWindowController() override;
  TankWindowController(const TankWindowController&) = delete;
  TankWindowController& operator=(const TankWindowController&) = delete;

  // The view's controls exist: fill the entries and show the first state.
  void Start();

  // User actions.
  void OnBegin();
  void OnResume();
  void OnCapture();
  void OnDeleteLast();
  void OnRedoLast();
  void OnPointSelected(std::optional<size_t> index);
  void OnCorrectLitres();
  void OnExport();
  // "Акт тарировки...": the fields, a file name, the certificate written, the offer to open it.
  void OnCertificate();
  // What opens a written certificate: the system's browser unless a test stands in for it.
  void SetDocumentOpener(DocumentOpener open) { openDocument_ = std::move(open); }
  void OnDemoPour();
  // Key press code as TankWindowKey takes it; true when consumed.
  bool OnKey(uint32_t code, bool focusInEdit);
  // The window goes: polling ends, the session stays stored.
  void OnClose();

  // The state machine's notice, as the main window got it.
  void OnNotice(uint32_t bits);

  TankPhase Phase() const;
  const tank::TankSession* Session() const { return session_.get(); }
  const std::string& SessionPath() const { return path_; }
  TankFacts Facts() const;

private:
  void OnMessage(uint32_t, uintptr_t, intptr_t) override {}
  void OnTimerExpired(uint32_t timerId) override;
  // The run's events.
  void ModeEntered() override;
  void ModeToEnd() override;
  void LevelRead(int64_t nowMs, int32_t level, bool afterGap) override;
  void PointTaken() override { view_.CaptureCue(); }
  void Changed() override { Refresh(); }
  void SaveFailed(const std::string& error) override;

  bool Open(std::unique_ptr<tank::TankSession> session, std::string path);
  // Takes the session file for this window alone (`target`: the file written, a link's target);
  // false, said to the person, when another program holds it or it cannot be locked.
  bool Claim(const std::string& path, std::string& target);
  void ShowStored(StoredTankSession stored);
  void ShowEntries(const TankEntries& entries);
  void Save() { run_.Save(); }
  // The sensor's serial and firmware for a live session that began without them.
  void FillSensorIdentity(tank::TankIdentity& identity) const;
  void Refresh();
  void ShowStatus();
  void ShowControls();
  void ShowPoints();
  int64_t Now() const { return loop_.NowMs(); }
  // The action of a control acts only while its rule enables it (keys reach actions directly).
  bool Allowed(int id) const;

  ISensorBackend& sensor_;
  ITankWindowView& view_;
  TankWindowOptions options_;
  TMessageLoop& loop_;
  EventHandle window_ = 0;
  bool stored_ = false;  // a session shown without its sensor
  std::unique_ptr<tank::TankSession> session_;
  std::string path_;
  FileLock lock_;
  std::optional<std::string> resumable_;
  BackendLevelSource levelSource_{sensor_};
  tank::CalibrationRun run_{levelSource_, *this};
  bool saveFailureShown_ = false;
  std::optional<size_t> selected_;
  std::vector<tank::Reading> readings_;
  std::optional<int64_t> originMs_;
  std::vector<int64_t> breaksMs_;  // see MakeTankChartData
  std::string shownStatus_;
  DocumentOpener openDocument_ = SystemDocumentOpener();
};

}  // namespace zentrel
