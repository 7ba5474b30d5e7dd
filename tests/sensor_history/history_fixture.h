#pragma once
// A CSensor on the simulator in virtual time, with what the history module needs around it: the
// sensor's snapshot now, the simulated sensor's settings changed behind the program's back (as
// another technician would), and a restore link that answers the questions as told.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sensor_history/restore.h"
#include "sensor_history/snapshot.h"
#include "tests/support/sensor_harness.h"

namespace zentrel::testing {

class HistorySession {
public:
  explicit HistorySession(const std::string& id, uint32_t password = 0) {
    h.options.sensor.id = id;
    h.options.sensor.password = password;
  }
  bool Connect() {
    h.Start();
    return h.RunUntilState(CSensor::Ready);
  }
  // A sensor command the way a page sends it; waits for the answer and any read back.
  bool Send(int kind) {
    if (h.sensor->SendParameterCommand(kind, false) != 1) return false;
    return h.RunUntilReadyAgain();
  }
  // The simulated sensor takes a command directly, as if set by someone else.
  void ChangeBehindTheProgram(const std::string& command) {
    const std::string answer = h.tracker->Sensor().Execute(command);
    ASSERT_TRUE(answer.size() > 3 && answer[2] == 'O') << "the simulated sensor did not take " << command << ": " << answer;
  }
  // A new settings read, as the page's "read" button does.
  bool ReadAgain() { return Send(CmdGetAll); }
  history::Snapshot Now(int64_t time = 1'700'000'000) {
    return history::TakeSnapshot(h.Data(), h.options.sensor.id, SensorTypeFromId(h.options.sensor.id), time);
  }
  std::string SimValue(const char* name) const { return h.tracker->Sensor().Value(name); }

  SensorHarness h;
};

class TestRestoreLink : public history::IRestoreLink {
public:
  explicit TestRestoreLink(HistorySession& session) : session_(session) {}
  SensorParameters& Values() override { return session_.h.sensor->Data(); }
  history::Snapshot Now() override { return session_.Now(); }
  bool Send(int command) override {
    sent.push_back(command);
    return session_.Send(command);
  }
  bool Ask(const char* question) override {
    asked.emplace_back(question);
    return answer;
  }

  bool answer = true;
  std::vector<int> sent;
  std::vector<std::string> asked;

private:
  HistorySession& session_;
};

}  // namespace zentrel::testing
