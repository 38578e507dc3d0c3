// A workspace that records what the instrument asked it to open instead of starting a browser.
#pragma once

#include <string>
#include <vector>

#include "kit/cocoa/CocoaWorkspace.h"

class RecordingWorkspace final : public cocoa::Workspace
{
public:
  bool OpenURL(const std::string& target) override
  {
    opened.push_back(target);
    return true;
  }
  std::vector<std::string> opened;
};
