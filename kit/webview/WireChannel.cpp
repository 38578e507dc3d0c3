#include "kit/webview/WireChannel.h"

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
constexpr size_t kReadChunk = 65536;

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

std::string WireReader::Text()
{
  if (!Take(kLengthBytes))
    return {};
  const uint32_t length = GetU32(mBytes.data() + mPos);
  mPos += kLengthBytes;
  if (!Take(length))
    return {};
  std::string text = mBytes.substr(mPos, length);
  mPos += length;
  return text;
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

void WireChannel::Receive()
{
  char chunk[kReadChunk];
  while (mFd >= 0)
  {
    const ssize_t got = recv(mFd, chunk, sizeof chunk, 0);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
      return;
    if (got <= 0)
    {
      Close();
      return;
    }
    mIn.append(chunk, static_cast<size_t>(got));
  }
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
  frame.payload = mIn.substr(mInRead + kLengthBytes + 1, length - 1);
  mInRead += kLengthBytes + length;
  // Drops what was read once it is worth the copy.
  if (mInRead == mIn.size() || mInRead > kReadChunk)
  {
    mIn.erase(0, mInRead);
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
