#include "kit/webview/RemoteWebViewServer.h"

#include "kit/webview/RemoteWebViewProtocol.h"

namespace iplug
{

RemoteWebViewServer::RemoteWebViewServer(int fd, const WebViewBackendFactory& factory, void* pParent)
  : mChannel(fd)
{
  if (factory)
    mView = factory(pParent, *this);
}

// The view goes first: its last events still find the channel.
RemoteWebViewServer::~RemoteWebViewServer() { mView.reset(); }

void RemoteWebViewServer::Reply(uint8_t type, const std::string& payload)
{
  mChannel.Send(type, payload);
  mChannel.FlushAll();
}

bool RemoteWebViewServer::Pump()
{
  mChannel.Receive();
  while (mChannel.IsOpen() || !mLater.empty())
  {
    std::optional<WireFrame> frame;
    if (!mLater.empty())
    {
      frame = std::move(mLater.front());
      mLater.pop_front();
    }
    else
      frame = mChannel.Next();
    if (!frame)
      break;
    Run(*frame);
  }
  return mChannel.IsOpen();
}

void RemoteWebViewServer::Run(const WireFrame& frame)
{
  WireReader reader(frame.payload);
  switch (frame.type)
  {
    case remote::kPing: Reply(remote::kPong); return;
    case remote::kLoadFile:
    {
      const std::string path = reader.Text();
      const std::string folder = reader.Text();
      if (reader.Complete() && mView)
        mView->LoadFile(path, folder);
      return;
    }
    case remote::kLoadHTML:
    {
      const std::string html = reader.Text();
      if (reader.Complete() && mView)
        mView->LoadHTML(html);
      return;
    }
    case remote::kEvaluateScript:
    {
      const std::string script = reader.Text();
      if (reader.Complete() && mView)
        mView->EvaluateScript(script);
      return;
    }
    case remote::kInstallBridge:
    {
      const std::string function = reader.Text();
      const std::string handler = reader.Text();
      if (reader.Complete() && mView)
        mView->InstallMessageBridge(function, handler);
      return;
    }
    case remote::kDeveloperExtras:
    {
      const bool enabled = reader.Flag();
      if (reader.Complete() && mView)
        mView->SetDeveloperExtras(enabled);
      return;
    }
    case remote::kSetBounds:
    {
      const int x = reader.Int();
      const int y = reader.Int();
      const int width = reader.Int();
      const int height = reader.Int();
      if (!reader.Complete() || !mView)
        return;
      mView->SetBounds(x, y, width, height);
      if (mBoundsHandler)
        mBoundsHandler(width, height);
      return;
    }
    case remote::kNavigationAnswer:
    case remote::kDownloadAnswer:
    case remote::kDestinationAnswer: return; // late: the question they answer is no longer asked
    default:
      if (mRequestHandler)
        mRequestHandler(frame.type, frame.payload);
      return;
  }
}

std::string RemoteWebViewServer::AskAndWait(uint8_t type, const std::string& payload, uint8_t answer)
{
  Reply(type, payload);
  while (mChannel.IsOpen())
  {
    mChannel.Wait(-1);
    mChannel.Receive();
    while (std::optional<WireFrame> frame = mChannel.Next())
    {
      if (frame->type == answer)
      {
        if (!mLater.empty() && mWakeUp)
          mWakeUp();
        return frame->payload;
      }
      if (frame->type == remote::kPing)
        Reply(remote::kPong);
      else
        mLater.push_back(std::move(*frame));
    }
  }
  if (mWakeUp)
    mWakeUp();
  return {};
}

void RemoteWebViewServer::OnBackendLoadStarted() { Reply(remote::kLoadStarted); }

void RemoteWebViewServer::OnBackendLoadFinished() { Reply(remote::kLoadFinished); }

void RemoteWebViewServer::OnBackendLoadFailed() { Reply(remote::kLoadFailed); }

void RemoteWebViewServer::OnBackendScriptMessage(const WebViewScriptMessage& message)
{
  Reply(remote::kScriptMessage,
        WireWriter().Text(message.body).Text(message.pageURI).Flag(message.fromTopFrame).Bytes());
}

bool RemoteWebViewServer::OnBackendDecideNavigation(const WebViewNavigation& navigation)
{
  const std::string answer =
    AskAndWait(remote::kAskNavigation,
               WireWriter().Text(navigation.uri).Flag(navigation.userGesture).Flag(navigation.newWindow).Bytes(),
               remote::kNavigationAnswer);
  WireReader reader(answer);
  const bool allowed = reader.Flag();
  return reader.Complete() && allowed;
}

bool RemoteWebViewServer::OnBackendDecideDownload(const std::string& mimeType)
{
  const std::string answer =
    AskAndWait(remote::kAskDownload, WireWriter().Text(mimeType).Bytes(), remote::kDownloadAnswer);
  WireReader reader(answer);
  const bool download = reader.Flag();
  return reader.Complete() && download;
}

std::string RemoteWebViewServer::OnBackendDownloadDestination(const std::string& suggestedName)
{
  const std::string answer =
    AskAndWait(remote::kAskDestination, WireWriter().Text(suggestedName).Bytes(), remote::kDestinationAnswer);
  WireReader reader(answer);
  std::string path = reader.Text();
  return reader.Complete() ? path : std::string();
}

void RemoteWebViewServer::OnBackendDownloadFinished(const std::string& path)
{
  Reply(remote::kDownloadFinished, WireWriter().Text(path).Bytes());
}

void RemoteWebViewServer::OnBackendDownloadFailed(const std::string& destinationURI)
{
  Reply(remote::kDownloadFailed, WireWriter().Text(destinationURI).Bytes());
}

void RemoteWebViewServer::OnBackendVisibilityChanged(bool visible)
{
  Reply(remote::kVisibilityChanged, WireWriter().Flag(visible).Bytes());
}

} // namespace iplug
