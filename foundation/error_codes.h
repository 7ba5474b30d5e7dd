#pragma once
// Error codes kept by foundation objects. The library's own codes have bit 29 set so they never
// collide with system error numbers (errno values), which objects also store.
#include <cstdint>

namespace zentrel {

// The operation is not possible in the object's situation (an event without an owner thread,
// a thread that did not end within its termination time-out).
constexpr uint32_t kErrNotPossible = 0x20000000;
// The object is open, so its name or mode may not change.
constexpr uint32_t kErrAlreadyOpen = 0x20000002;
// The asynchronous operation is not active.
constexpr uint32_t kErrNotActive = 0x20000003;
// The asynchronous operation is already active.
constexpr uint32_t kErrAlreadyActive = 0x20000004;
// Not found: the item is not in the collection, or the collection is empty.
constexpr uint32_t kErrNotFound = 0x20000006;

// A path given for reading names a FIFO, a device or a socket, not a file.
constexpr uint32_t kErrNotRegularFile = 0x20000007;

// Every failed allocation.
constexpr uint32_t kErrOutOfMemory = 14;
// A bad argument.
constexpr uint32_t kErrInvalidParameter = 87;

}  // namespace zentrel
