// The view backend of tests: each editor view gets a token of its own as the web view's
// parent, and the backend records which tokens are alive and which frames changed.
#pragma once

#include <vector>

#include "kit/auv3/AUv3View.h"

namespace auv3
{
class ScriptedViewBackend final : public ViewBackend
{
public:
  void* MakeEditorParent(View& editorView) override;
  void ReleaseEditorParent(View& editorView, void* parent) override;
  void FrameChanged(View& view) override { framesChanged.push_back(&view); }

  // Set to make the next editor parents fail.
  bool failEditorParent = false;
  int parentsMade = 0;
  int parentsReleased = 0;
  // Editor views whose parent is alive.
  std::vector<View*> liveEditors;
  std::vector<View*> framesChanged;
};
} // namespace auv3
