// A framed, non-blocking message channel over one end of a Unix socket pair, between the
// instrument and its editor helper. A frame is a 4-byte length, a 1-byte type and a payload
// of fields (texts, integers, flags) written with WireWriter and read back with WireReader.
// Writes never block: what the socket does not take is kept and sent later, and a peer that
// stops reading is given up once that backlog passes a limit. The channel owns its socket.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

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
  int32_t Int();
  bool Flag();
  // Every read so far fitted, and nothing is left over.
  bool Complete() const { return mOk && mPos == mBytes.size(); }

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
  // Reads what has arrived, without blocking; closes the channel at the end of the stream or
  // on an error.
  void Receive();
  // The next whole frame received, if any; a frame longer than kMaxFrameBytes closes the
  // channel instead. Frames already received stay readable after the channel closed.
  std::optional<WireFrame> Next();
  // Waits until the socket is readable (or closed), or timeoutMs passed (-1: no limit),
  // sending the backlog meanwhile. False on timeout.
  bool Wait(int timeoutMs);

private:
  int mFd;
  std::string mOut;
  size_t mOutSent = 0;
  std::string mIn;
  size_t mInRead = 0;
};

} // namespace iplug
