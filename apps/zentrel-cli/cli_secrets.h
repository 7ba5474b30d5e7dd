#pragma once
// Where zentrel-cli takes passwords from besides its own arguments, which every local user can
// read in the process list: the environment, and files ("-" is standard input).
#include <functional>
#include <optional>
#include <string>

namespace zentrel::cli {

inline constexpr char kTrackerPasswordVariable[] = "ZENTREL_TRACKER_PASSWORD";
inline constexpr char kSensorPasswordVariable[] = "ZENTREL_SENSOR_PASSWORD";

struct SecretSources {
  // The variable's value; nullopt when it is not set or empty.
  std::function<std::optional<std::string>(const char* name)> environment;
  // The first line of the file, without its line end; nullopt and a reason when it cannot be read.
  std::function<std::optional<std::string>(const std::string& path, std::string& error)> readFile;

  // This process's environment, files and standard input.
  static SecretSources Process();
};

}  // namespace zentrel::cli
