#pragma once
// The fleet's page: one row per vehicle (its tanks summed), its refuels, drains and consumption,
// the jobs that failed and why, links to each tank's own page, and the fleet's totals.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zentrel::documents {

// One job of a fleet run as the page needs it.
struct FleetJobLine {
  std::string vehicle;  // the jobs file's "vehicle" cell; empty: the tracker is the vehicle
  std::string trackerId, sensorId;
  bool done = false;
  std::string status, reason;  // for a job not done
  std::optional<size_t> refuels, drains;
  std::optional<double> consumed;
  std::string page;  // the tank's own page, relative to the fleet page; empty when none
};

// A failed job as the page shows it.
struct FleetFailure {
  std::string sensorId;
  std::string status;  // the kind of failure, in the page's words
  std::string text;    // the reason in Russian; empty when it has none
  std::string detail;  // the runner's own words, in small print; empty when `text` is they
};

struct FleetVehicleRow {
  std::string vehicle;
  std::vector<std::string> trackers, sensors;
  size_t jobs = 0, failed = 0;
  size_t refuels = 0, drains = 0;
  double consumed = 0;
  size_t reported = 0;  // jobs whose report is summed
  std::vector<FleetFailure> failures;
  std::vector<std::pair<std::string, std::string>> pages;  // sensor, link
};

// Rows grouped by vehicle, in the order each vehicle first appears.
std::vector<FleetVehicleRow> GroupByVehicle(const std::vector<FleetJobLine>& jobs);

struct FleetPageData {
  std::string title;  // the run's folder
  int64_t issued = 0;
  std::vector<FleetVehicleRow> rows;
};

std::string FleetPageHtml(const FleetPageData& data);

}  // namespace zentrel::documents
