#pragma once
// A buffer inside the program under test. List view and tab control messages take pointers to
// structures, which must live in the process that owns the control.
#include <windows.h>

#include <cstddef>

namespace gui_driver {

class RemoteBuffer {
public:
  RemoteBuffer(HANDLE process, size_t size);
  RemoteBuffer(const RemoteBuffer&) = delete;
  RemoteBuffer& operator=(const RemoteBuffer&) = delete;
  ~RemoteBuffer();

  bool Valid() const { return address_ != nullptr; }
  // The address as the program sees it, at `offset` bytes into the buffer.
  LPARAM At(size_t offset = 0) const { return reinterpret_cast<LPARAM>(static_cast<char*>(address_) + offset); }
  bool Write(size_t offset, const void* data, size_t size);
  bool Read(size_t offset, void* data, size_t size) const;

private:
  HANDLE process_;
  void* address_;
};

}  // namespace gui_driver
