#include "kit/wdl/fft.h"

#include <kiss_fftr.h>

#include <new>
#include <stdexcept>

static_assert(sizeof(WDL_FFT_COMPLEX) == sizeof(kiss_fft_cpx), "bins are written in place");

WDL_FFTReal::WDL_FFTReal(int size)
  : mSize(size)
  , mPlan(nullptr)
{
  if (size < 2 || size % 2 != 0)
    throw std::invalid_argument("WDL_FFTReal: the size must be even and at least 2");
  mPlan = kiss_fftr_alloc(size, 0, nullptr, nullptr);
  if (!mPlan)
    throw std::bad_alloc();
}

WDL_FFTReal::~WDL_FFTReal() { kiss_fftr_free(mPlan); }

void WDL_FFTReal::Forward(const float* in, WDL_FFT_COMPLEX* out) const
{
  kiss_fftr(static_cast<kiss_fftr_cfg>(mPlan), in, reinterpret_cast<kiss_fft_cpx*>(out));
}
