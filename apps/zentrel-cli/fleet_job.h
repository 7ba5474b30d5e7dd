#pragma once
// One job of a fleet run, in its own process: "zentrel-cli fleet-job WAIT_MS ARGS…", started by
// the run with the job's folder as working directory. ARGS are the single command's own (the
// connection, the identity, --data-dir the job's folder, the operation); the passwords come on
// stdin, one a line (tracker, then sensor; the sensor's may be empty), so no other user can see
// them in the process list. The operation's output goes to stdout as JSON; what became of the
// attempt goes to the folder's ".outcome.json" for the run to read.
#include <string>
#include <vector>

namespace zentrel::cli {

constexpr char kFleetJobCommand[] = "fleet-job";
constexpr char kOutcomeFile[] = ".outcome.json";

// args[0] is kFleetJobCommand. Returns the exit code the single command would have.
int RunFleetJob(const std::vector<std::string>& args);

}  // namespace zentrel::cli
