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

// The least each list entry takes on the wire: a text is a 4-byte length and its bytes, and a
// path or an extension has at least one. A content type is its identifier and its count.
constexpr size_t kTextBytes = 4;
constexpr size_t kPathEntryBytes = kTextBytes + 1;
constexpr size_t kExtensionEntryBytes = kTextBytes + 1;
constexpr size_t kTypeEntryBytes = kTextBytes + 4;
// Far more than any panel asks for; a request beyond them is refused.
constexpr size_t kMaxContentTypes = 64;
constexpr size_t kMaxExtensionsPerType = 64;

std::string EncodeRequest(const PanelRequest& request)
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

// Lists are read entry by entry and stop at the first field that does not fit; their counts
// are checked against the bytes left and a limit, so a frame costs little more than its size.
std::optional<PanelRequest> DecodeRequest(const std::string& payload)
{
  WireReader reader(payload);
  PanelRequest request;
  request.save = reader.Flag();
  const size_t types = reader.Count(kTypeEntryBytes, kMaxContentTypes);
  request.allowedContentTypes.reserve(types);
  for (size_t i = 0; i < types && reader.Ok(); ++i)
  {
    UTType type;
    type.identifier = reader.Text();
    const size_t extensions = reader.Count(kExtensionEntryBytes, kMaxExtensionsPerType);
    type.extensions.reserve(extensions);
    for (size_t j = 0; j < extensions && reader.Ok(); ++j)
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

std::string EncodeChosen(const std::vector<std::string>& paths)
{
  std::vector<const std::string*> named;
  for (const std::string& path : paths)
    if (!path.empty())
      named.push_back(&path);
  WireWriter writer;
  writer.Int(static_cast<int32_t>(named.size()));
  for (const std::string* path : named)
    writer.Text(*path);
  return writer.Bytes();
}

// The chosen paths, or none (cancelled) for an answer that does not read, that names an empty
// path or that holds several paths for a panel that allows one.
std::vector<std::string> DecodeChosen(const std::string& answer, bool multiple)
{
  WireReader reader(answer);
  const size_t count = reader.Count(kPathEntryBytes);
  if (!reader.Ok() || (!multiple && count > 1))
    return {};
  std::vector<std::string> paths;
  paths.reserve(count);
  for (size_t i = 0; i < count && reader.Ok(); ++i)
    paths.push_back(reader.Text());
  for (const std::string& path : paths)
    if (path.empty())
      return {};
  return reader.Complete() ? paths : std::vector<std::string>();
}

class RemotePanelBackend final : public PanelBackend
{
public:
  void ShowPanel(const PanelRequest& request, PanelPresentation presentation, PathsHandler done) override
  {
    if (presentation == PanelPresentation::kModal)
    {
      done({});
      return;
    }
    if (iplug::RemoteWebViewBackend* editor = iplug::RemoteWebViewBackend::FromNativeView(request.window))
      editor->Request(remote::kRunPanel, EncodeRequest(request), remote::kPanelChosen,
                      [done, multiple = request.allowsMultipleSelection](std::string&& answer) {
                        done(DecodeChosen(answer, multiple));
                      });
  }

  void ConfirmOverwrite(const std::string& path, void* window, PanelPresentation presentation,
                        AnswerHandler done) override
  {
    if (presentation == PanelPresentation::kModal)
    {
      done(false);
      return;
    }
    if (iplug::RemoteWebViewBackend* editor = iplug::RemoteWebViewBackend::FromNativeView(window))
      editor->Request(remote::kConfirmOverwrite, WireWriter().Text(path).Bytes(), remote::kOverwriteAnswer,
                      [done](std::string&& answer) {
                        WireReader reader(answer);
                        const bool overwrite = reader.Flag();
                        done(reader.Complete() && overwrite);
                      });
  }
};

} // namespace

std::unique_ptr<PanelBackend> MakeRemotePanelBackend() { return std::make_unique<RemotePanelBackend>(); }

void RemotePanelServer::Serve(uint8_t type, const std::string& payload)
{
  if ((type != remote::kRunPanel && type != remote::kConfirmOverwrite) || mPanelOpen)
    return;
  if (type == remote::kRunPanel)
  {
    const std::optional<PanelRequest> request = DecodeRequest(payload);
    if (!request)
    {
      mServer.Reply(remote::kPanelChosen, EncodeChosen({}));
      return;
    }
    mPanelOpen = true;
    mBackend.ShowPanel(*request, PanelPresentation::kRequest, [this](std::vector<std::string> paths) {
      mPanelOpen = false;
      mServer.Reply(remote::kPanelChosen, EncodeChosen(paths));
    });
    return;
  }
  WireReader reader(payload);
  const std::string path = reader.Text();
  if (!reader.Complete())
  {
    mServer.Reply(remote::kOverwriteAnswer, WireWriter().Flag(false).Bytes());
    return;
  }
  mPanelOpen = true;
  mBackend.ConfirmOverwrite(path, nullptr, PanelPresentation::kRequest, [this](bool overwrite) {
    mPanelOpen = false;
    mServer.Reply(remote::kOverwriteAnswer, WireWriter().Flag(overwrite).Bytes());
  });
}

} // namespace cocoa
