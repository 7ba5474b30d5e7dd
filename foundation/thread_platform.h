#pragma once
// The waits, events and threads under TThread, one implementation per platform
// (thread_posix.cpp: eventfd, poll and std::thread; thread_win32.cpp: CreateEvent,
// WaitForMultipleObjects and CreateThread). Events are manual-reset and travel as int handles.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace zentrel::platform {

// A new manual-reset event, not signalled; -1 on failure (see LastWaitError).
int NewEvent();
void CloseEvent(int event);
bool SignalEvent(int event);
// Unsignals the event; true also when it was not signalled.
bool UnsignalEvent(int event);
// The error of the last failed call here, as the platform reports it.
uint32_t LastWaitError();

// Waits until one of the events is signalled, the device reports (deviceHandle >= 0) or timeoutMs
// passed (-1: never). Returns the lowest signalled position, -1 when none is, -2 when the wait
// failed (an invalid handle, for one). deviceReport gets the device's report bits, 0 when quiet.
int WaitAny(const int* events, size_t count, int deviceHandle, short deviceEvents, int timeoutMs,
            short& deviceReport);

// A worker thread. Start returns 0 or the platform's error; Join waits for the routine's end.
class NativeThread {
public:
  virtual ~NativeThread() = default;
  virtual void Join() = 0;
};
uint32_t StartThread(std::unique_ptr<NativeThread>& thread, void (*routine)(void*), void* argument);

// The creator's locale, carried over to the worker where threads have locales of their own.
void* CopyCurrentLocale();
void UseLocale(void* locale);
// Back to the global locale, and the copy freed.
void DropLocale(void* locale);

}  // namespace zentrel::platform
