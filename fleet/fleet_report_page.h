#pragma once
// A fleet run's fuel documents: each job's page beside its CSV report, and DIR/report.html with
// one row per vehicle. A jobs-file column "vehicle" groups jobs (two tanks of one truck); without
// it, one tracker is one vehicle. The vehicle's sums also go into the summary's rows.
#include <string>
#include <vector>

#include "fleet/fleet_result.h"

namespace zentrel::fleet {

inline constexpr const char* kVehicleColumn = "vehicle";
inline constexpr const char* kFleetPageName = "report.html";

// "fuel.csv" → "fuel.html": a job's page beside its report.
std::string JobPageName(const std::string& reportName);

// The vehicle a job belongs to: its "vehicle" cell, else its tracker.
std::string VehicleOf(const JobResult& result);

// Sets vehicle_refuels, vehicle_drains and vehicle_consumed on each row of a vehicle with a report.
void AddVehicleSums(std::vector<JobResult>& results);

// Whether any job has a fuel report to show.
bool HasFuelReports(const std::vector<JobResult>& results);

// Writes `outDir`/report.html; each job's page is looked for as `jobDirs[i]`/`pageName`, linked
// relative to outDir. False when the file could not be written.
bool WriteFleetPage(const std::string& outDir, const std::vector<JobResult>& results,
                    const std::vector<std::string>& jobDirs, const std::string& pageName, unsigned mode);

}  // namespace zentrel::fleet
