#include "kit/auv3/ScriptedViewBackend.h"

#include <algorithm>

namespace auv3
{
void* ScriptedViewBackend::MakeEditorParent(View& editorView)
{
  if (failEditorParent)
    return nullptr;
  ++parentsMade;
  liveEditors.push_back(&editorView);
  return &editorView;
}

void ScriptedViewBackend::ReleaseEditorParent(View& editorView, void*)
{
  ++parentsReleased;
  liveEditors.erase(std::remove(liveEditors.begin(), liveEditors.end(), &editorView), liveEditors.end());
}
} // namespace auv3
