// The renderer's floating-point mode: the plug-in renders with subnormal numbers flushed to zero
// whatever the device thread set, and the device thread gets its own mode back.
#include <gtest/gtest.h>

#include <vector>

#include "kit/app/BlockRenderer.h"
#include "kit/iplug/FlushDenormals.h"
#include "tests/support/SubnormalProbe.h"

namespace
{
class ModeRecordingProcessor final : public iplug::IPlugProcessor
{
public:
  ModeRecordingProcessor()
    : iplug::IPlugProcessor(iplug::Config{})
  {
  }
  void ProcessBlock(iplug::sample**, iplug::sample**, int) override { flushed = test_support::FlushesSubnormals(); }
  bool flushed = false;
};

void RenderOnce(iplug::BlockRenderer& renderer)
{
  std::vector<double> buffer(2 * iplug::BlockRenderer::kBlockFrames);
  renderer.Render(buffer.data(), 2, iplug::BlockRenderer::kBlockFrames);
}

TEST(BlockRenderer, RendersWithSubnormalsFlushedAndGivesTheCallerItsModeBack)
{
  ModeRecordingProcessor plug;
  iplug::BlockRenderer renderer(plug);
  renderer.Prepare(0, 1);

  // A device thread that keeps subnormals.
  RenderOnce(renderer);
  EXPECT_TRUE(plug.flushed);
  EXPECT_TRUE(test_support::KeepsSubnormals());

  // One that flushes them already keeps doing so.
  plug.flushed = false;
  const iplug::ScopedFlushDenormals callerFlushes;
  RenderOnce(renderer);
  EXPECT_TRUE(plug.flushed);
  EXPECT_TRUE(test_support::FlushesSubnormals());
}
} // namespace
