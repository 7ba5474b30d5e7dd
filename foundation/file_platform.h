#pragma once
// The file-system calls whose form differs between platforms, used by file.cpp. Each returns
// false or -1 with errno set, as the POSIX calls they stand for. Paths are UTF-8.
#include <cstdint>
#include <string>

#include "foundation/file.h"

namespace zentrel::platform {

int OpenPath(const std::string& path, int flags, mode_t mode);
bool SyncDescriptor(int fd);
bool TruncateDescriptor(int fd, int64_t length);
bool DescriptorSize(int fd, int64_t& size);
bool IsDirectory(const std::string& path);
// mkdir with the mode where the platform has one.
bool MakeDirectory(const std::string& path, mode_t mode);
bool IsPathSeparator(char c);

}  // namespace zentrel::platform
