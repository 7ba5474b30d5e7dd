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

struct FleetVehicleRow {
  std::string vehicle;
  std::vector<std::string> trackers, sensors;
  size_t jobs = 0, failed = 0;
  size_t refuels = 0, drains = 0;
  double consumed = 0;
  size_t reported = 0;  // jobs whose report is summed
  std::vector<std::string> failures;  // "E123456: reason"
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
