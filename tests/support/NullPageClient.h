// A web view's client that takes every event and decides nothing: navigations and downloads
// are refused. Tests and fuzz targets of the view's backends derive from it and override the
// events they watch.
#pragma once

#include "kit/webview/WebViewBackend.h"

#include <string>

namespace test_support
{
class NullPageClient : public iplug::WebViewBackendClient
{
public:
  void OnBackendLoadStarted() override {}
  void OnBackendLoadFinished() override {}
  void OnBackendLoadFailed() override {}
  void OnBackendScriptMessage(const iplug::WebViewScriptMessage&) override {}
  bool OnBackendDecideNavigation(const iplug::WebViewNavigation&) override { return false; }
  bool OnBackendDecideDownload(const std::string&) override { return false; }
  std::string OnBackendDownloadDestination(const std::string&) override { return {}; }
  void OnBackendDownloadFinished(const std::string&) override {}
  void OnBackendDownloadFailed(const std::string&) override {}
};
} // namespace test_support
