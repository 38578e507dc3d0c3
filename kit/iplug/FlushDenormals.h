// The processor's floating-point mode for the length of one audio callback: results too small
// for a normal number become zero (flush-to-zero) and such inputs count as zero
// (denormals-are-zero). Sound that fades away would otherwise pass through subnormal numbers,
// which are slow to compute with and reach the host as samples no one can hear. A host need not
// set this mode, and the caller's own mode comes back when the scope ends.
#pragma once

#include <cstdint>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace iplug
{
class ScopedFlushDenormals
{
public:
  ScopedFlushDenormals()
    : mSaved(Read())
  {
    Write(mSaved | kFlushBits);
  }
  ~ScopedFlushDenormals() { Write(mSaved); }
  ScopedFlushDenormals(const ScopedFlushDenormals&) = delete;
  ScopedFlushDenormals& operator=(const ScopedFlushDenormals&) = delete;

private:
#if defined(__SSE__) || defined(__x86_64__)
  // MXCSR's flush-to-zero (bit 15) and denormals-are-zero (bit 6).
  static constexpr uint64_t kFlushBits = 0x8040;
  static uint64_t Read() { return _mm_getcsr(); }
  static void Write(uint64_t mode)
  {
    // The compiler may not move the audio code's memory writes across the change of mode.
    asm volatile("" ::: "memory");
    _mm_setcsr(static_cast<unsigned>(mode));
    asm volatile("" ::: "memory");
  }
#elif defined(__aarch64__)
  // FPCR's flush-to-zero (bit 24), which on this processor covers inputs and results.
  static constexpr uint64_t kFlushBits = uint64_t{1} << 24;
  static uint64_t Read()
  {
    uint64_t mode;
    asm volatile("mrs %0, fpcr" : "=r"(mode));
    return mode;
  }
  static void Write(uint64_t mode) { asm volatile("msr fpcr, %0" : : "r"(mode) : "memory"); }
#else
  static constexpr uint64_t kFlushBits = 0;
  static uint64_t Read() { return 0; }
  static void Write(uint64_t) {}
#endif

  uint64_t mSaved;
};
} // namespace iplug
