// A framed, non-blocking message channel over one end of a Unix socket pair, between the
// instrument and its editor helper. A frame is a 4-byte length, a 1-byte type and a payload
// of fields (texts, integers, flags, counted lists) written with WireWriter and read back with
// WireReader. Writes never block: what the socket does not take is kept and sent later, and a
// peer that stops reading is given up once that backlog passes a limit. Reads never block
// either and take a bounded amount per call, so a peer that writes without pause costs its
// reader a bounded time per call and bounded memory. The channel owns its socket.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace iplug
{

class WireWriter
{
public:
  WireWriter& Text(const std::string& text);
  WireWriter& Int(int32_t value);
  WireWriter& Flag(bool value);
  const std::string& Bytes() const { return mBytes; }

private:
  std::string mBytes;
};

// Reads the fields in the order they were written; a read past the end or a field that does
// not fit makes the reader fail, and every later read gives an empty value.
class WireReader
{
public:
  explicit WireReader(const std::string& bytes)
    : mBytes(bytes)
  {
  }
  std::string Text();
  // The text in place, valid while the bytes are.
  std::string_view TextView();
  int32_t Int();
  bool Flag();
  // The length of a list whose entries take at least entryBytes each on the wire (an Int
  // written before them). A count above most, or one that the bytes left cannot hold, makes
  // the reader fail: a list read from a frame costs no more than its share of the frame.
  size_t Count(size_t entryBytes, size_t most = SIZE_MAX);
  // Every read so far fitted.
  bool Ok() const { return mOk; }
  // Every read so far fitted, and nothing is left over.
  bool Complete() const { return mOk && mPos == mBytes.size(); }

  // The text that field views (from TextView on bytes), taken out of bytes without copying.
  static std::string Extract(std::string&& bytes, std::string_view field);

private:
  bool Take(size_t n);
  const std::string& mBytes;
  size_t mPos = 0;
  bool mOk = true;
};

struct WireFrame
{
  uint8_t type = 0;
  std::string payload;
};

class WireChannel
{
public:
  // Largest frame either side accepts (a sample the page sends travels as base64 text).
  static constexpr size_t kMaxFrameBytes = size_t(64) << 20;
  // Unsent bytes beyond which the peer counts as no longer reading.
  static constexpr size_t kMaxBacklogBytes = size_t(64) << 20;
  // The most one Receive() reads, and the received bytes beyond which it reads nothing until
  // Next() has taken some: a larger frame takes several calls.
  static constexpr size_t kMaxReceiveBytes = size_t(4) << 20;

  // Takes ownership of fd and makes it non-blocking.
  explicit WireChannel(int fd);
  ~WireChannel();
  WireChannel(const WireChannel&) = delete;
  WireChannel& operator=(const WireChannel&) = delete;

  int Fd() const { return mFd; }
  bool IsOpen() const { return mFd >= 0; }
  // Closes the socket; the peer reads the end of the stream.
  void Close();

  // Queues a frame and sends what the socket takes now. False once the channel is closed,
  // also when this frame's backlog closed it.
  bool Send(uint8_t type, const std::string& payload = {});
  // Sends queued bytes the socket now takes; closes the channel on an error.
  void Flush();
  // Sends everything queued, waiting for the socket as long as it takes (the helper's side,
  // which has nothing else to do meanwhile).
  void FlushAll();
  bool HasBacklog() const { return !mOut.empty(); }
  // Reads what has arrived, without blocking and within kMaxReceiveBytes; closes the channel at
  // the end of the stream or on an error. True when it stopped at that limit, with more
  // possibly waiting: a reader that gets true call after call is being outpaced.
  bool Receive();
  // The next whole frame received, if any; a frame longer than kMaxFrameBytes closes the
  // channel instead. Frames already received stay readable after the channel closed. A large
  // frame's payload is the receive buffer itself, never a copy of it.
  std::optional<WireFrame> Next();
  // Waits until the socket is readable (or closed), or timeoutMs passed (-1: no limit),
  // sending the backlog meanwhile. False on timeout.
  bool Wait(int timeoutMs);

private:
  // The bytes still missing from a large frame at the front of what was received; 0 when that
  // frame is small or whole, or its length has not arrived (or is one no side may send).
  size_t MissingFromLargeFrontFrame() const;

  int mFd;
  std::string mOut;
  size_t mOutSent = 0;
  std::string mIn;
  size_t mInRead = 0;
};

} // namespace iplug
