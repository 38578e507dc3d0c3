// The frames between the instrument and its editor helper, over a real socket pair: frames
// arrive whole however the bytes are cut, a length no side may send ends the conversation,
// fields and lists that do not fit are refused, a peer that stops reading never blocks the
// writer, and one that writes without pause gets a bounded read per call.
#include "kit/webview/WireChannel.h"
#include "tests/support/AllocationHook.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace
{

using iplug::WireChannel;
using iplug::WireReader;
using iplug::WireWriter;
using namespace std::string_literals;

struct Pair
{
  Pair()
  {
    int ends[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    near = std::make_unique<WireChannel>(ends[0]);
    farFd = ends[1];
  }
  ~Pair()
  {
    if (farFd >= 0)
      close(farFd);
  }
  void Raw(const std::string& bytes) { ASSERT_EQ(write(farFd, bytes.data(), bytes.size()), ssize_t(bytes.size())); }

  std::unique_ptr<WireChannel> near;
  int farFd = -1;
};

std::string Frame(uint8_t type, const std::string& payload)
{
  const uint32_t length = static_cast<uint32_t>(payload.size() + 1);
  std::string bytes;
  for (int shift = 0; shift < 32; shift += 8)
    bytes.push_back(static_cast<char>((length >> shift) & 0xff));
  bytes.push_back(static_cast<char>(type));
  return bytes + payload;
}

TEST(WireChannel, FramesArriveWholeHoweverTheBytesAreCut)
{
  Pair pair;
  const std::string payload = WireWriter().Text("héllo\0x"s).Int(-7).Flag(true).Bytes();
  const std::string bytes = Frame(5, payload) + Frame(6, "");
  for (size_t i = 0; i < bytes.size(); ++i)
  {
    pair.Raw(bytes.substr(i, 1));
    pair.near->Receive();
    if (i + 1 < Frame(5, payload).size())
      ASSERT_FALSE(pair.near->Next()) << "a frame before its last byte, at " << i;
    else if (i + 1 == Frame(5, payload).size())
    {
      const std::optional<iplug::WireFrame> frame = pair.near->Next();
      ASSERT_TRUE(frame);
      EXPECT_EQ(frame->type, 5);
      WireReader reader(frame->payload);
      EXPECT_EQ(reader.Text(), "héllo\0x"s);
      EXPECT_EQ(reader.Int(), -7);
      EXPECT_TRUE(reader.Flag());
      EXPECT_TRUE(reader.Complete());
    }
  }
  const std::optional<iplug::WireFrame> empty = pair.near->Next();
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->type, 6);
  EXPECT_TRUE(empty->payload.empty());
  EXPECT_TRUE(pair.near->IsOpen());
}

TEST(WireChannel, ALengthNoSideMaySendClosesTheChannel)
{
  for (const uint32_t length : {0u, uint32_t(WireChannel::kMaxFrameBytes + 1), 0xffffffffu})
  {
    SCOPED_TRACE(length);
    Pair pair;
    std::string bytes;
    for (int shift = 0; shift < 32; shift += 8)
      bytes.push_back(static_cast<char>((length >> shift) & 0xff));
    pair.Raw(Frame(1, "before") + bytes + "x");
    pair.near->Receive();
    ASSERT_TRUE(pair.near->Next());
    EXPECT_FALSE(pair.near->Next());
    EXPECT_FALSE(pair.near->IsOpen());
  }
}

TEST(WireChannel, TheEndOfTheStreamClosesButKeepsWhatArrived)
{
  Pair pair;
  pair.Raw(Frame(2, "last words"));
  close(pair.farFd);
  pair.farFd = -1;
  pair.near->Receive();
  EXPECT_FALSE(pair.near->IsOpen());
  const std::optional<iplug::WireFrame> frame = pair.near->Next();
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->payload, "last words");
  EXPECT_FALSE(pair.near->Send(3, "to nobody"));
}

TEST(WireReader, RefusesFieldsThatDoNotFit)
{
  const std::string text = WireWriter().Text("abc").Bytes();
  const struct
  {
    const char* name;
    std::string bytes;
  } cases[] = {
    {"a text longer than its frame", text.substr(0, text.size() - 1)},
    {"a length cut short", text.substr(0, 2)},
    {"a flag that is neither 0 nor 1", std::string("\x02", 1)},
    {"bytes left over", text + "z"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    WireReader reader(c.bytes);
    if (c.bytes.size() == 1)
      reader.Flag();
    else
      reader.Text();
    EXPECT_FALSE(reader.Complete());
  }
}

TEST(WireReader, ACountTheBytesLeftCannotHoldIsRefused)
{
  const struct
  {
    const char* name;
    std::string bytes;
    size_t most;
    bool fits;
  } cases[] = {
    {"two entries of five bytes", WireWriter().Int(2).Text("a").Text("b").Bytes(), SIZE_MAX, true},
    {"three entries in the room of two", WireWriter().Int(3).Text("a").Text("b").Bytes(), SIZE_MAX, false},
    {"a negative count", WireWriter().Int(-1).Bytes(), SIZE_MAX, false},
    {"the largest count", WireWriter().Int(INT_MAX).Text("a").Bytes(), SIZE_MAX, false},
    {"more than the limit", WireWriter().Int(2).Text("a").Text("b").Bytes(), 1, false},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    WireReader reader(c.bytes);
    const size_t count = reader.Count(5, c.most);
    EXPECT_EQ(reader.Ok(), c.fits);
    EXPECT_EQ(count, c.fits ? 2u : 0u);
  }
}

TEST(WireChannel, APeerThatWritesWithoutPauseGetsABoundedReadPerCall)
{
  Pair pair;
  const std::string frame = Frame(7, "x");
  constexpr size_t kFrames = 3 * WireChannel::kMaxReceiveBytes / 6;
  std::atomic<bool> written{false};
  std::thread writer([&] {
    std::string burst;
    for (int i = 0; i < 4096; ++i)
      burst += frame;
    for (size_t sent = 0; sent < kFrames; sent += 4096)
      ASSERT_EQ(write(pair.farFd, burst.data(), burst.size()), ssize_t(burst.size()));
    written = true;
  });
  // A reader that takes nothing: its reads stop once its limit waits unread.
  while (!pair.near->Receive() && !written)
    pair.near->Wait(100);
  size_t received = 0;
  while (pair.near->Next())
    ++received;
  EXPECT_LE(received * frame.size(), WireChannel::kMaxReceiveBytes + 65536);
  // Nothing is lost on the way.
  while (received < kFrames && pair.near->IsOpen())
  {
    pair.near->Wait(100);
    pair.near->Receive();
    while (pair.near->Next())
      ++received;
  }
  writer.join();
  EXPECT_EQ(received, kFrames);
}

TEST(WireChannel, ALengthAloneMakesTheReaderSetAsideNothingLarge)
{
  Pair pair;
  // The first bytes of the largest frame (they fit the socket); the rest never comes.
  const std::string bytes = WireWriter().Int(static_cast<int32_t>(WireChannel::kMaxFrameBytes)).Bytes() +
                            Frame(7, std::string(100000, 'x')).substr(4);
  pair.Raw(bytes);
  test_support::CountAllocations allocations;
  pair.near->Receive();
  pair.near->Receive();
  const size_t allocated = allocations.Bytes();
  allocations.Stop();
  EXPECT_FALSE(pair.near->Next());
  EXPECT_TRUE(pair.near->IsOpen());
  EXPECT_LE(allocated, 8 * bytes.size() + 65536);
}

TEST(WireChannel, APeerThatStopsReadingNeverBlocksTheWriter)
{
  Pair pair;
  const std::string chunk(1 << 20, 'x');
  size_t sent = 0;
  while (pair.near->Send(1, chunk))
  {
    sent += chunk.size();
    ASSERT_LE(sent, WireChannel::kMaxBacklogBytes + chunk.size());
  }
  EXPECT_FALSE(pair.near->IsOpen());
  EXPECT_GT(sent, WireChannel::kMaxBacklogBytes / 2);
}

} // namespace
