// WDL_HeapBuf: a growable block of bytes on the heap. Growing never throws: a failed
// allocation leaves the block as it was and reports itself through the result, so callers
// that read outside data can refuse it instead of unwinding.
#pragma once

class WDL_HeapBuf
{
public:
  WDL_HeapBuf() = default;
  WDL_HeapBuf(const WDL_HeapBuf& other);
  WDL_HeapBuf& operator=(const WDL_HeapBuf& other);
  WDL_HeapBuf(WDL_HeapBuf&& other) noexcept;
  WDL_HeapBuf& operator=(WDL_HeapBuf&& other) noexcept;
  ~WDL_HeapBuf();

  void* Get() { return mSize > 0 ? mBuf : nullptr; }
  const void* Get() const { return mSize > 0 ? mBuf : nullptr; }
  int GetSize() const { return mSize; }

  // Sets the size to newSize bytes, keeping the first min(old, new) bytes; the bytes beyond
  // the old size are zero. Returns false (and changes nothing) when newSize is negative or
  // the memory cannot be had.
  bool Resize(int newSize);

  // Gives the storage back and leaves an empty buffer.
  void Clear();

private:
  void* mBuf = nullptr;
  int mSize = 0;
  int mCapacity = 0;
};
