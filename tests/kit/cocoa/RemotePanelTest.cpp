// File panels over the editor's channel, with both sides in this process: the instrument's side
// (a remote web view and the remote panel backend) and the helper's side (its server and panel
// server over a scripted panel backend, whose panels wait until the test answers them), over a
// socket pair. A panel is a request whose answer arrives in a later pump; the save panel's rules
// hold across the answers; a request whose editor goes is dropped without a trace; one panel is
// open at a time; and no panel frame, from either side, costs much more memory than its bytes.
#include "kit/cocoa/RemotePanels.h"
#include "kit/cocoa/ScriptedPanels.h"
#include "kit/webview/RemoteWebViewBackend.h"
#include "kit/webview/RemoteWebViewProtocol.h"
#include "tests/support/AllocationHook.h"
#include "tests/support/NullPageClient.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace ondavel_test
{
namespace
{

namespace fs = std::filesystem;
namespace remote = iplug::remote;
using iplug::WireWriter;

// The two ends of the editor's channel. Either side may be played by hand instead, through a
// bare channel on its end.
struct EditorChannel
{
  enum Side
  {
    kBothSides,
    kInstrumentSideOnly, // the test writes the helper's frames
    kHelperSideOnly,     // the test writes the instrument's frames
  };

  explicit EditorChannel(Side side = kBothSides)
  {
    int ends[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    if (side == kHelperSideOnly)
      instrumentEnd = std::make_unique<iplug::WireChannel>(ends[0]);
    else
      editor = iplug::RemoteWebViewBackend::Attach(ends[0], {}, page);
    if (side == kInstrumentSideOnly)
      helperEnd = std::make_unique<iplug::WireChannel>(ends[1]);
    else
    {
      server = std::make_unique<iplug::RemoteWebViewServer>(ends[1], iplug::WebViewBackendFactory(), nullptr);
      panelServer = std::make_unique<cocoa::RemotePanelServer>(*server, helperPanels);
      server->SetRequestHandler(
        [this](uint8_t type, const std::string& payload) { panelServer->Serve(type, payload); });
      helperPanels.holdRequests = true;
    }
    cocoa::SetPanelBackend(cocoa::MakeRemotePanelBackend());
  }
  ~EditorChannel() { cocoa::SetPanelBackend(nullptr); }

  void* View() { return editor ? editor->NativeView() : nullptr; }

  // As the host's idle ticks and the helper's main loop would, a few rounds.
  void Pump()
  {
    for (int round = 0; round < 8; ++round)
    {
      if (editor)
        editor->Pump();
      if (server)
        server->Pump();
    }
  }

  // The helper's person answers the panel or question that waits.
  void Answer(std::vector<std::string> paths)
  {
    helperPanels.answers.push_back(std::move(paths));
    ASSERT_TRUE(helperPanels.AnswerHeld());
    Pump();
  }
  void AnswerOverwrite(bool replace)
  {
    helperPanels.overwriteAnswers.push_back(replace);
    ASSERT_TRUE(helperPanels.AnswerHeld());
    Pump();
  }

  test_support::NullPageClient page;
  std::unique_ptr<iplug::RemoteWebViewBackend> editor;
  std::unique_ptr<iplug::WireChannel> instrumentEnd;
  std::unique_ptr<iplug::WireChannel> helperEnd;
  cocoa::ScriptedPanelBackend helperPanels;
  std::unique_ptr<iplug::RemoteWebViewServer> server;
  std::unique_ptr<cocoa::RemotePanelServer> panelServer;
};

std::vector<cocoa::UTType> SampleTypes() { return {cocoa::UTType::WAV(), cocoa::UTType::AIFF()}; }

std::vector<cocoa::UTType> ProjectTypes() { return {*cocoa::UTType::TypeWithFilenameExtension("ondavel")}; }

// What an open panel's handler got: nothing yet, or the chosen paths.
struct Opened
{
  int calls = 0;
  std::vector<std::string> paths;

  std::function<void(std::vector<cocoa::URL>)> Handler()
  {
    return [this](std::vector<cocoa::URL> urls) {
      ++calls;
      for (const cocoa::URL& url : urls)
        paths.push_back(url.Path());
    };
  }
};

TEST(RemotePanel, APanelIsARequestWhoseAnswerArrivesInALaterPump)
{
  const struct
  {
    const char* name;
    std::vector<std::string> chosen;
  } cases[] = {
    {"cancelled", {}},
    {"a file chosen", {"/samples/take one.wav"}},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    EditorChannel channel;
    Opened opened;
    cocoa::OpenPanel panel;
    panel.SetAllowedContentTypes(SampleTypes());
    panel.BeginSheetModalForWindow(channel.View(), opened.Handler());
    EXPECT_EQ(opened.calls, 0);
    channel.Pump();
    // The panel is open in the helper, as asked, and nothing on the instrument's side waits.
    ASSERT_EQ(channel.helperPanels.requests.size(), 1u);
    const cocoa::PanelRequest& shown = channel.helperPanels.requests[0];
    EXPECT_FALSE(shown.save);
    ASSERT_EQ(shown.allowedContentTypes.size(), 2u);
    EXPECT_EQ(shown.allowedContentTypes[1].extensions, (std::vector<std::string>{"aiff", "aif"}));
    EXPECT_EQ(opened.calls, 0);

    channel.Answer(c.chosen);
    EXPECT_EQ(opened.calls, 1);
    EXPECT_EQ(opened.paths, c.chosen);
    EXPECT_FALSE(channel.editor->HelperGone());
  }
}

TEST(RemotePanel, ASaveAsksAboutTheFinalNameAndANoShowsThePanelAgain)
{
  const fs::path folder = fs::temp_directory_path() / ("ondavel-remote-panel-" + std::to_string(getpid()));
  fs::create_directories(folder);
  const std::string existing = (folder / "song.ondavel").string();
  std::ofstream(existing) << "older project";
  for (const bool replace : {false, true})
  {
    SCOPED_TRACE(replace ? "replaced" : "kept");
    EditorChannel channel;
    std::vector<std::optional<cocoa::URL>> saved;
    cocoa::SavePanel panel;
    panel.SetAllowedContentTypes(ProjectTypes());
    panel.BeginSheetModalForWindow(channel.View(), [&](std::optional<cocoa::URL> url) { saved.push_back(url); });
    channel.Pump();
    channel.Answer({(folder / "song").string()});
    EXPECT_EQ(channel.helperPanels.overwriteQuestions, std::vector<std::string>{existing});
    channel.AnswerOverwrite(replace);
    if (!replace)
    {
      EXPECT_EQ(channel.helperPanels.requests.size(), 2u);
      channel.Answer({(folder / "other").string()});
    }
    ASSERT_EQ(saved.size(), 1u);
    ASSERT_TRUE(saved[0]);
    EXPECT_EQ(saved[0]->Path(), replace ? existing : (folder / "other.ondavel").string());
  }
  fs::remove_all(folder);
}

TEST(RemotePanel, ARequestWhoseEditorGoesIsDroppedAndNothingWaits)
{
  for (const bool helperExits : {true, false})
  {
    SCOPED_TRACE(helperExits ? "the helper exits" : "the editor closes");
    EditorChannel channel;
    const auto token = std::make_shared<int>(0);
    int calls = 0;
    cocoa::OpenPanel panel;
    panel.BeginSheetModalForWindow(channel.View(), [&calls, token](std::vector<cocoa::URL>) { ++calls; });
    channel.Pump();
    ASSERT_EQ(channel.helperPanels.held.size(), 1u);
    if (helperExits)
    {
      channel.panelServer.reset();
      channel.server.reset();
      channel.Pump();
      EXPECT_TRUE(channel.editor->HelperGone());
      // Later panels are dropped at once as well.
      panel.BeginSheetModalForWindow(channel.View(), [&calls](std::vector<cocoa::URL>) { ++calls; });
    }
    else
      channel.editor.reset();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(token.use_count(), 1) << "the request's completion is still kept";
    channel.helperPanels.held.clear();
  }
}

TEST(RemotePanel, APanelAskedForWhileOneIsOpenIsDroppedAndTheFirstStays)
{
  EditorChannel channel;
  Opened first;
  Opened second;
  cocoa::OpenPanel panel;
  panel.BeginSheetModalForWindow(channel.View(), first.Handler());
  channel.Pump();
  cocoa::SavePanel().BeginSheetModalForWindow(channel.View(), [&](std::optional<cocoa::URL>) { ++second.calls; });
  panel.BeginSheetModalForWindow(channel.View(), second.Handler());
  channel.Pump();
  EXPECT_EQ(channel.helperPanels.requests.size(), 1u);
  channel.Answer({"/samples/first.wav"});
  EXPECT_EQ(first.paths, std::vector<std::string>{"/samples/first.wav"});
  EXPECT_EQ(second.calls, 0);
  // Once answered, the next panel opens.
  panel.BeginSheetModalForWindow(channel.View(), second.Handler());
  channel.Pump();
  EXPECT_EQ(channel.helperPanels.requests.size(), 2u);
}

TEST(RemotePanel, AModalPanelIsNeverShownInTheEditor)
{
  EditorChannel channel;
  cocoa::OpenPanel open;
  EXPECT_EQ(open.RunModal(), cocoa::kModalResponseCancel);
  cocoa::SavePanel save;
  EXPECT_EQ(save.RunModal(), cocoa::kModalResponseCancel);
  channel.Pump();
  EXPECT_TRUE(channel.helperPanels.requests.empty());
}

// A counted list of one entry repeated over a megabyte.
constexpr size_t kListBytes = size_t(1) << 20;

std::string List(const std::string& entry)
{
  const size_t count = kListBytes / entry.size();
  std::string bytes = WireWriter().Int(static_cast<int32_t>(count)).Bytes();
  for (size_t i = 0; i < count; ++i)
    bytes += entry;
  return bytes;
}

std::string RequestWithTypes(const std::string& types)
{
  return WireWriter().Flag(false).Bytes() + types +
         WireWriter().Flag(false).Text("").Flag(true).Flag(false).Flag(false).Bytes();
}

TEST(RemotePanel, APanelFrameCostsLittleMoreMemoryThanItsBytes)
{
  const std::string emptyPath = WireWriter().Text("").Bytes();
  const std::string shortPath = WireWriter().Text("a").Bytes();
  const struct
  {
    const char* name;
    EditorChannel::Side reader;
    bool multiple; // the instrument asked for a panel that takes several files
    std::string frame;
  } cases[] = {
    {"an answer that claims more paths than it holds", EditorChannel::kInstrumentSideOnly, true,
     WireWriter().Int(INT_MAX).Text("/a.wav").Bytes()},
    {"an answer of empty paths", EditorChannel::kInstrumentSideOnly, true, List(emptyPath)},
    {"an answer of many paths to a one-file panel", EditorChannel::kInstrumentSideOnly, false, List(shortPath)},
    {"a request that claims more types than it holds", EditorChannel::kHelperSideOnly, false,
     RequestWithTypes(WireWriter().Int(INT_MAX).Bytes())},
    {"a request of types without extensions", EditorChannel::kHelperSideOnly, false,
     RequestWithTypes(List(WireWriter().Text("").Int(0).Bytes()))},
    {"a request whose type claims a megabyte of extensions", EditorChannel::kHelperSideOnly, false,
     RequestWithTypes(WireWriter().Int(1).Text("t").Bytes() + List(WireWriter().Text("x").Bytes()))},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    EditorChannel channel(c.reader);
    Opened opened;
    const bool instrumentReads = c.reader == EditorChannel::kInstrumentSideOnly;
    iplug::WireChannel& writer = instrumentReads ? *channel.helperEnd : *channel.instrumentEnd;
    if (instrumentReads)
    {
      cocoa::OpenPanel panel;
      panel.SetAllowsMultipleSelection(c.multiple);
      panel.BeginSheetModalForWindow(channel.View(), opened.Handler());
      channel.Pump();
    }
    const uint8_t type = instrumentReads ? uint8_t(remote::kPanelChosen) : uint8_t(remote::kRunPanel);
    ASSERT_TRUE(writer.Send(type, c.frame));
    std::optional<test_support::CountAllocations> allocations(std::in_place);
    for (int round = 0; round < 1000 && (writer.HasBacklog() || (instrumentReads && opened.calls == 0)); ++round)
    {
      writer.Flush();
      channel.Pump();
    }
    channel.Pump();
    const size_t bytes = allocations->Bytes();
    allocations.reset();
    EXPECT_LE(bytes, 8 * c.frame.size() + 65536) << bytes << " bytes for a frame of " << c.frame.size();

    // Read as cancelled: on the instrument's side no path, and on the helper's side no panel
    // but an answer at once, so that the instrument's side would stop waiting.
    if (instrumentReads)
    {
      EXPECT_EQ(opened.calls, 1);
      EXPECT_TRUE(opened.paths.empty());
      continue;
    }
    EXPECT_TRUE(channel.helperPanels.requests.empty());
    channel.instrumentEnd->Wait(1000);
    channel.instrumentEnd->Receive();
    const std::optional<iplug::WireFrame> answer = channel.instrumentEnd->Next();
    EXPECT_TRUE(answer && answer->type == remote::kPanelChosen && answer->payload == WireWriter().Int(0).Bytes());
  }
}

} // namespace
} // namespace ondavel_test
