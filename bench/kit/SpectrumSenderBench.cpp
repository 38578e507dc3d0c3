#include "kit/iplug/ISender.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr int kPacketSize = 1024;
using Sender = iplug::ISpectrumSender<1, 4, kPacketSize>;

class NullDelegate : public iplug::IEditorDelegate
{
public:
  NullDelegate()
    : IEditorDelegate(0)
  {
  }
  void SendControlMsgFromDelegate(int, int, int, const void* pData) override { benchmark::DoNotOptimize(pData); }
};

// Audio thread: blocks of 64 frames into packets; the queue is drained now and then, as the
// idle timer would, so that pushes are not all refused.
void BM_SenderBlockInput(benchmark::State& state)
{
  const int blockFrames = static_cast<int>(state.range(0));
  auto sender = std::make_unique<Sender>();
  NullDelegate delegate;
  std::vector<double> block(static_cast<size_t>(blockFrames));
  for (int i = 0; i < blockFrames; ++i)
    block[i] = std::sin(0.01 * i);
  double* channel = block.data();
  long frames = 0;
  for (auto _ : state)
  {
    sender->ProcessBlock(&channel, blockFrames, 0, 1, 0);
    frames += blockFrames;
    if (frames % (4 * kPacketSize) < blockFrames)
    {
      state.PauseTiming();
      sender->TransmitData(delegate);
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(frames);
}
BENCHMARK(BM_SenderBlockInput)->Arg(64)->Arg(8192);

// Main thread: window, FFT, magnitude and phase of one packet.
void BM_SpectrumFrame(benchmark::State& state)
{
  auto sender = std::make_unique<Sender>();
  auto packet = std::make_unique<Sender::Packet>();
  for (auto _ : state)
  {
    for (int i = 0; i < kPacketSize; ++i)
      packet->vals[0][i] = static_cast<float>(std::sin(0.05 * i));
    sender->PrepareDataForUI(*packet);
    benchmark::DoNotOptimize(packet->vals[0][0]);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SpectrumFrame);
} // namespace

BENCHMARK_MAIN();
