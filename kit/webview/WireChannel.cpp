#include "kit/webview/WireChannel.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace iplug
{
namespace
{

constexpr size_t kLengthBytes = 4;
constexpr size_t kHeaderBytes = kLengthBytes + 1;
constexpr size_t kReadChunk = 65536;
// The receive buffer of a large frame grows to at most this many times what has arrived (the
// most a frame may make its reader allocate, as for the lists it holds): its few moves copy
// about a seventh of the frame in all.
constexpr size_t kRoomGrowth = 8;
// A frame longer than this is gathered alone at the front of the receive buffer, and leaves it
// as its payload instead of being copied out.
constexpr size_t kTakeWholeBytes = kReadChunk;

void PutU32(std::string& out, uint32_t value)
{
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<char>((value >> shift) & 0xff));
}

uint32_t GetU32(const char* bytes)
{
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i)
    value = (value << 8) | static_cast<unsigned char>(bytes[i]);
  return value;
}

} // namespace

WireWriter& WireWriter::Text(const std::string& text)
{
  PutU32(mBytes, static_cast<uint32_t>(text.size()));
  mBytes += text;
  return *this;
}

WireWriter& WireWriter::Int(int32_t value)
{
  PutU32(mBytes, static_cast<uint32_t>(value));
  return *this;
}

WireWriter& WireWriter::Flag(bool value)
{
  mBytes.push_back(value ? 1 : 0);
  return *this;
}

bool WireReader::Take(size_t n)
{
  if (!mOk || mBytes.size() - mPos < n)
    mOk = false;
  return mOk;
}

std::string_view WireReader::TextView()
{
  if (!Take(kLengthBytes))
    return {};
  const uint32_t length = GetU32(mBytes.data() + mPos);
  mPos += kLengthBytes;
  if (!Take(length))
    return {};
  const std::string_view text(mBytes.data() + mPos, length);
  mPos += length;
  return text;
}

std::string WireReader::Text() { return std::string(TextView()); }

size_t WireReader::Count(size_t entryBytes, size_t most)
{
  const int32_t count = Int();
  if (count < 0 || static_cast<size_t>(count) > most ||
      static_cast<size_t>(count) > (mBytes.size() - mPos) / std::max<size_t>(entryBytes, 1))
    mOk = false;
  return mOk ? static_cast<size_t>(count) : 0;
}

std::string WireReader::Extract(std::string&& bytes, std::string_view field)
{
  const size_t start = static_cast<size_t>(field.data() - bytes.data());
  const size_t length = field.size();
  bytes.erase(0, start);
  bytes.resize(length);
  return std::move(bytes);
}

int32_t WireReader::Int()
{
  if (!Take(kLengthBytes))
    return 0;
  const uint32_t value = GetU32(mBytes.data() + mPos);
  mPos += kLengthBytes;
  return static_cast<int32_t>(value);
}

bool WireReader::Flag()
{
  if (!Take(1))
    return false;
  const char value = mBytes[mPos++];
  if (value != 0 && value != 1)
    mOk = false;
  return mOk && value == 1;
}

WireChannel::WireChannel(int fd)
  : mFd(fd)
{
  if (mFd >= 0)
    fcntl(mFd, F_SETFL, fcntl(mFd, F_GETFL) | O_NONBLOCK);
}

WireChannel::~WireChannel() { Close(); }

void WireChannel::Close()
{
  if (mFd >= 0)
    close(mFd);
  mFd = -1;
  mOut.clear();
  mOutSent = 0;
}

bool WireChannel::Send(uint8_t type, const std::string& payload)
{
  if (mFd < 0)
    return false;
  if (mOut.size() - mOutSent + payload.size() > kMaxBacklogBytes)
  {
    Close();
    return false;
  }
  PutU32(mOut, static_cast<uint32_t>(payload.size() + 1));
  mOut.push_back(static_cast<char>(type));
  mOut += payload;
  Flush();
  return IsOpen();
}

void WireChannel::Flush()
{
  while (mFd >= 0 && mOutSent < mOut.size())
  {
    const ssize_t sent = send(mFd, mOut.data() + mOutSent, mOut.size() - mOutSent, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR)
      continue;
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
      return;
    if (sent <= 0)
    {
      Close();
      return;
    }
    mOutSent += static_cast<size_t>(sent);
  }
  mOut.clear();
  mOutSent = 0;
}

void WireChannel::FlushAll()
{
  Flush();
  while (mFd >= 0 && HasBacklog())
  {
    pollfd watch{mFd, POLLOUT, 0};
    if (poll(&watch, 1, -1) < 0 && errno != EINTR)
    {
      Close();
      return;
    }
    Flush();
  }
}

size_t WireChannel::MissingFromLargeFrontFrame() const
{
  const size_t waiting = mIn.size() - mInRead;
  if (waiting < kLengthBytes)
    return 0;
  const uint32_t length = GetU32(mIn.data() + mInRead);
  if (length <= kTakeWholeBytes || length > kMaxFrameBytes || waiting - kLengthBytes >= length)
    return 0;
  return kLengthBytes + length - waiting;
}

bool WireChannel::Receive()
{
  char chunk[kReadChunk];
  size_t budget = kMaxReceiveBytes;
  while (mFd >= 0 && budget > 0)
  {
    // What was taken goes once it is at least half the buffer, so each byte moves at most once
    // on average: consuming stays linear however the frames are cut.
    if (mInRead > 0 && mInRead >= mIn.size() / 2)
    {
      mIn.erase(0, mInRead);
      mInRead = 0;
    }
    const size_t missing = MissingFromLargeFrontFrame();
    if (missing == 0 && mIn.size() - mInRead >= kMaxReceiveBytes)
      return true;
    if (missing > 0)
    {
      // A large frame on its way is gathered at the front of the buffer, ready to be taken
      // whole, in room that grows with what has arrived, never to what its length only claims.
      if (mInRead > 0)
      {
        mIn.erase(0, mInRead);
        mInRead = 0;
      }
      if (mIn.capacity() - mIn.size() < std::min(missing, kReadChunk))
      {
        // Exactly that room: the string's own growth would round it up to twice its capacity.
        std::string larger;
        larger.reserve(std::min(mIn.size() + missing, kRoomGrowth * std::max(mIn.size(), kReadChunk)));
        larger.append(mIn);
        mIn.swap(larger);
      }
    }
    // Up to the large frame's end at most, so that nothing after it moves it.
    const ssize_t got = recv(mFd, chunk, std::min({budget, sizeof chunk, missing > 0 ? missing : sizeof chunk}), 0);
    if (got > 0)
      mIn.append(chunk, static_cast<size_t>(got));
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
      return false;
    if (got <= 0)
    {
      Close();
      return false;
    }
    budget -= static_cast<size_t>(got);
    // A large frame that is whole is taken before anything after it is read.
    if (missing > 0 && static_cast<size_t>(got) == missing)
      return true;
  }
  return mFd >= 0;
}

std::optional<WireFrame> WireChannel::Next()
{
  if (mIn.size() - mInRead < kLengthBytes)
    return std::nullopt;
  const uint32_t length = GetU32(mIn.data() + mInRead);
  // A length the other side may not send ends the conversation: nothing after it can be framed.
  if (length == 0 || length > kMaxFrameBytes)
  {
    mIn.clear();
    mInRead = 0;
    Close();
    return std::nullopt;
  }
  if (mIn.size() - mInRead - kLengthBytes < length)
    return std::nullopt;
  WireFrame frame;
  frame.type = static_cast<uint8_t>(mIn[mInRead + kLengthBytes]);
  const size_t end = mInRead + kLengthBytes + length;
  if (mInRead == 0 && length > kTakeWholeBytes)
  {
    std::string later(mIn, end);
    mIn.resize(end);
    mIn.erase(0, kHeaderBytes);
    frame.payload = std::move(mIn);
    mIn = std::move(later);
    return frame;
  }
  frame.payload.assign(mIn, mInRead + kHeaderBytes, length - 1);
  mInRead = end;
  if (mInRead == mIn.size())
  {
    mIn.clear();
    mInRead = 0;
  }
  return frame;
}

bool WireChannel::Wait(int timeoutMs)
{
  if (mFd < 0)
    return true;
  pollfd watch{mFd, static_cast<short>(POLLIN | (HasBacklog() ? POLLOUT : 0)), 0};
  const int ready = poll(&watch, 1, timeoutMs);
  if (ready <= 0)
    return ready < 0 && errno == EINTR;
  if (watch.revents & POLLOUT)
    Flush();
  return (watch.revents & (POLLIN | POLLHUP | POLLERR)) != 0 || mFd < 0;
}

} // namespace iplug
