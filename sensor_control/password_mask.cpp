#include "sensor_control/password_mask.h"

namespace zentrel {
namespace {

bool IsPasswordName(std::string_view name) {
  while (!name.empty() && static_cast<unsigned char>(name.front()) <= ' ') name.remove_prefix(1);
  return name == "PW" || name == "PN" || name == "FP";
}

}  // namespace

std::string MaskSensorPasswords(std::string_view command) {
  std::string out;
  out.reserve(command.size());
  size_t pos = 0;
  while (pos <= command.size()) {
    size_t end = command.find_first_of(",\r\n", pos);
    if (end == std::string_view::npos) end = command.size();
    std::string_view token = command.substr(pos, end - pos);
    size_t first = token.find(':');
    size_t second = first == std::string_view::npos ? first : token.find(':', first + 1);
    if (second != std::string_view::npos && IsPasswordName(token.substr(0, first))) {
      out.append(token.substr(0, second + 1));
      out.append("****");
    } else {
      out.append(token);
    }
    if (end == command.size()) break;
    out.push_back(command[end]);
    pos = end + 1;
  }
  return out;
}

}  // namespace zentrel
