// The scripted view and web-view backends installed for one test. On the way out the main
// queue runs what it still holds, and the backends and any plug-in factory are taken away, so
// declare it before the audio units and controllers of the test (it then goes after them).
#pragma once

#include <memory>

#include "kit/auv3/AUv3MainQueue.h"
#include "kit/auv3/IPlugAUAudioUnit.h"
#include "kit/auv3/ScriptedViewBackend.h"
#include "kit/webview/ScriptedWebViewBackend.h"

namespace test_support
{
struct ScriptedEditorBackends
{
  ScriptedEditorBackends()
  {
    auto backend = std::make_unique<auv3::ScriptedViewBackend>();
    views = backend.get();
    auv3::SetViewBackend(std::move(backend));
    iplug::SetWebViewBackendFactory(iplug::MakeScriptedWebViewBackendFactory(&webView));
  }

  ~ScriptedEditorBackends()
  {
    auv3::MainQueue::Main().Drain();
    auv3::SetPlugFactory(nullptr);
    auv3::SetViewBackend(nullptr);
    iplug::SetWebViewBackendFactory(nullptr);
  }

  ScriptedEditorBackends(const ScriptedEditorBackends&) = delete;
  ScriptedEditorBackends& operator=(const ScriptedEditorBackends&) = delete;

  auv3::ScriptedViewBackend* views = nullptr;
  // The web view made last.
  iplug::ScriptedWebViewBackend* webView = nullptr;
};
} // namespace test_support
