// Why a COM port did not open, in words: Windows refuses a port another program holds with
// "access denied", which means busy here (Wine does not keep ports exclusive, so the end-to-end
// runs cannot show it).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "connections/serial_connection.h"

namespace zentrel {
namespace {

TEST(SerialOpenErrorWin32, EachFailureIsExplained) {
  struct Case {
    uint32_t error;
    const char* reason;
  };
  const Case cases[] = {
      {ERROR_FILE_NOT_FOUND, "no such device"},
      {ERROR_PATH_NOT_FOUND, "no such device"},
      {ERROR_ACCESS_DENIED, "the port is busy"},
      {ERROR_SHARING_VIOLATION, "the port is busy"},
      {ERROR_BAD_DEVICE, "not a serial port"},
      {ERROR_INVALID_NAME, "not a valid port name"},
  };
  for (const Case& c : cases) {
    const std::string text = DescribeOpenError("COM7", c.error);
    EXPECT_EQ(text.rfind(std::string("cannot open COM7: ") + c.reason + " — ", 0), 0u) << text;
  }
  // Anything else in the system's own words, and still a pointer to the README.
  const std::string other = DescribeOpenError("COM7", ERROR_GEN_FAILURE);
  EXPECT_EQ(other.rfind("cannot open COM7: ", 0), 0u);
  EXPECT_NE(other.find("see README"), std::string::npos) << other;
}

}  // namespace
}  // namespace zentrel
