#include "kit/cocoa/RemotePanels.h"

#include "kit/webview/RemoteWebViewBackend.h"
#include "kit/webview/RemoteWebViewProtocol.h"

#include <optional>

namespace cocoa
{
namespace
{

using iplug::WireReader;
using iplug::WireWriter;
namespace remote = iplug::remote;

std::string Encode(const PanelRequest& request)
{
  WireWriter writer;
  writer.Flag(request.save).Int(static_cast<int32_t>(request.allowedContentTypes.size()));
  for (const UTType& type : request.allowedContentTypes)
  {
    writer.Text(type.identifier).Int(static_cast<int32_t>(type.extensions.size()));
    for (const std::string& extension : type.extensions)
      writer.Text(extension);
  }
  writer.Flag(request.canCreateDirectories)
    .Text(request.nameFieldStringValue)
    .Flag(request.canChooseFiles)
    .Flag(request.canChooseDirectories)
    .Flag(request.allowsMultipleSelection);
  return writer.Bytes();
}

// Counts are checked against what is left, so a broken frame cannot ask for a huge list.
bool ReadCount(WireReader& reader, size_t bytesLeft, size_t& count)
{
  const int32_t value = reader.Int();
  if (value < 0 || static_cast<size_t>(value) > bytesLeft)
    return false;
  count = static_cast<size_t>(value);
  return true;
}

std::optional<PanelRequest> Decode(const std::string& payload)
{
  WireReader reader(payload);
  PanelRequest request;
  request.save = reader.Flag();
  size_t types = 0;
  if (!ReadCount(reader, payload.size(), types))
    return std::nullopt;
  for (size_t i = 0; i < types; ++i)
  {
    UTType type;
    type.identifier = reader.Text();
    size_t extensions = 0;
    if (!ReadCount(reader, payload.size(), extensions))
      return std::nullopt;
    for (size_t j = 0; j < extensions; ++j)
      type.extensions.push_back(reader.Text());
    request.allowedContentTypes.push_back(std::move(type));
  }
  request.canCreateDirectories = reader.Flag();
  request.nameFieldStringValue = reader.Text();
  request.canChooseFiles = reader.Flag();
  request.canChooseDirectories = reader.Flag();
  request.allowsMultipleSelection = reader.Flag();
  if (!reader.Complete())
    return std::nullopt;
  return request;
}

class RemotePanelBackend final : public PanelBackend
{
public:
  std::vector<std::string> RunModal(const PanelRequest& request) override
  {
    iplug::RemoteWebViewBackend* helper = iplug::RemoteWebViewBackend::Newest();
    const std::optional<std::string> answer =
      helper ? helper->Ask(remote::kRunPanel, Encode(request), remote::kPanelChosen) : std::nullopt;
    if (!answer)
      return {};
    WireReader reader(*answer);
    size_t count = 0;
    if (!ReadCount(reader, answer->size(), count))
      return {};
    std::vector<std::string> paths;
    for (size_t i = 0; i < count; ++i)
      paths.push_back(reader.Text());
    return reader.Complete() ? paths : std::vector<std::string>();
  }

  bool ConfirmOverwrite(const std::string& path) override
  {
    iplug::RemoteWebViewBackend* helper = iplug::RemoteWebViewBackend::Newest();
    const std::optional<std::string> answer =
      helper ? helper->Ask(remote::kConfirmOverwrite, WireWriter().Text(path).Bytes(), remote::kOverwriteAnswer)
             : std::nullopt;
    if (!answer)
      return false;
    WireReader reader(*answer);
    const bool overwrite = reader.Flag();
    return reader.Complete() && overwrite;
  }
};

} // namespace

std::unique_ptr<PanelBackend> MakeRemotePanelBackend() { return std::make_unique<RemotePanelBackend>(); }

void ServePanelRequest(iplug::RemoteWebViewServer& server, PanelBackend& backend, uint8_t type,
                       const std::string& payload)
{
  if (type == remote::kRunPanel)
  {
    // A request that does not decode is answered as cancelled, so the instrument stops waiting.
    const std::optional<PanelRequest> request = Decode(payload);
    const std::vector<std::string> paths = request ? backend.RunModal(*request) : std::vector<std::string>();
    WireWriter writer;
    writer.Int(static_cast<int32_t>(paths.size()));
    for (const std::string& path : paths)
      writer.Text(path);
    server.Reply(remote::kPanelChosen, writer.Bytes());
  }
  else if (type == remote::kConfirmOverwrite)
  {
    WireReader reader(payload);
    const std::string path = reader.Text();
    const bool overwrite = reader.Complete() && backend.ConfirmOverwrite(path);
    server.Reply(remote::kOverwriteAnswer, WireWriter().Flag(overwrite).Bytes());
  }
}

} // namespace cocoa
