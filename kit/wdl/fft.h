// WDL_FFTReal: the forward FFT of a block of real samples, on kissfft. The plan is made once
// at construction; Forward() allocates nothing.
#pragma once

struct WDL_FFT_COMPLEX
{
  float re;
  float im;
};

class WDL_FFTReal
{
public:
  // size: an even number of samples, 2 or more (std::invalid_argument otherwise).
  explicit WDL_FFTReal(int size);
  ~WDL_FFTReal();
  WDL_FFTReal(const WDL_FFTReal&) = delete;
  WDL_FFTReal& operator=(const WDL_FFTReal&) = delete;

  int Size() const { return mSize; }

  // in: Size() samples; out: Size() / 2 + 1 bins, 0 (DC) to Size() / 2 (Nyquist), unscaled:
  // out[k] = sum over n of in[n] * e^(-2 pi i k n / Size()).
  void Forward(const float* in, WDL_FFT_COMPLEX* out) const;

private:
  int mSize;
  void* mPlan;
};
