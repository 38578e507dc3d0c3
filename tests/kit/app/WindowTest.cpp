// The plug-in's editor in the main window: OpenWindow makes the web view at the editor size
// inside the window, CloseWindow closes it.
#include "HostFixture.h"

#include "app/resource.h"
#include "kit/webview/ScriptedWebViewBackend.h"

namespace apphosttest
{
namespace
{

INT_PTR PlainProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

TEST_F(HostTest, OpenWindowPutsTheEditorIntoTheWindowAndCloseWindowRemovesIt)
{
  iplug::ScriptedWebViewBackend* view = nullptr;
  iplug::SetWebViewBackendFactory(iplug::MakeScriptedWebViewBackendFactory(&view));
  IPlugAPPHost& host = StartHost(true);
  HWND window =
    SWELL_CreateDialog(SWELL_curmodule_dialogresource_head, MAKEINTRESOURCE(IDD_DIALOG_MAIN), nullptr, PlainProc, 0);
  ASSERT_NE(window, nullptr);

  EXPECT_TRUE(host.OpenWindow(window));
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(mPlug->HasWebView());
  EXPECT_EQ(view->width, mPlug->GetEditorWidth());
  EXPECT_EQ(view->height, mPlug->GetEditorHeight());
  host.CloseWindow();
  EXPECT_FALSE(mPlug->HasWebView());

  DestroyWindow(window);
  iplug::SetWebViewBackendFactory(nullptr);
}

} // namespace
} // namespace apphosttest
