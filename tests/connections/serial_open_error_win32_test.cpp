// Why a COM port did not open, in words: Windows refuses a port another program holds with
// "access denied", which means busy here (Wine does not keep ports exclusive, so the end-to-end
// runs cannot show it).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "connections/serial_connection.h"
#include "connections/system_error_words.h"

namespace zentrel {
namespace {

TEST(SerialOpenErrorWin32, EachFailureIsExplained) {
  struct Case {
    uint32_t error;
    const char* reason;
  };
  const Case cases[] = {
      {ERROR_FILE_NOT_FOUND, "устройство не найдено"},
      {ERROR_PATH_NOT_FOUND, "устройство не найдено"},
      {ERROR_ACCESS_DENIED, "порт занят"},
      {ERROR_SHARING_VIOLATION, "порт занят"},
      {ERROR_BAD_DEVICE, "это не последовательный порт"},
      {ERROR_INVALID_NAME, "недопустимое имя порта"},
  };
  for (const Case& c : cases) {
    const std::string text = DescribeOpenError("COM7", c.error);
    EXPECT_EQ(text.rfind(std::string("Не удалось открыть COM7: ") + c.reason + " — ", 0), 0u) << text;
  }
  // Anything else in the system's own words (the user's language), and a pointer to the guide.
  const std::string other = DescribeOpenError("COM7", ERROR_GEN_FAILURE);
  EXPECT_EQ(other, "Не удалось открыть COM7: " + SystemErrorWords(ERROR_GEN_FAILURE) +
                       " — см. руководство, раздел «Порт трекера не открывается»");
  EXPECT_FALSE(SystemErrorWords(ERROR_GEN_FAILURE).empty());
  // No port at all (USB mode, nothing plugged in) is said plainly, not "cannot open : ...".
  EXPECT_EQ(DescribeOpenError("", ERROR_FILE_NOT_FOUND).rfind("Трекер не подключён", 0), 0u);
}

}  // namespace
}  // namespace zentrel
