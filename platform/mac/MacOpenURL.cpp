#include "platform/mac/MacOpenURL.h"

#include "kit/cocoa/CocoaWorkspace.h"

void MacOpenURL(const char* url)
{
  if (url)
    cocoa::Workspace::Shared().OpenURL(url);
}
