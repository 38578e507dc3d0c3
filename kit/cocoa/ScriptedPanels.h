// A panel backend for tests: it records every request and answers from a queue that the test
// fills (a list of paths, or nothing for a cancelled panel); overwrite questions are answered
// from a second queue and recorded too.
#pragma once

#include "kit/cocoa/CocoaPanels.h"

#include <deque>
#include <string>
#include <vector>

namespace cocoa
{

class ScriptedPanelBackend final : public PanelBackend
{
public:
  std::vector<std::string> RunModal(const PanelRequest& request) override;
  bool ConfirmOverwrite(const std::string& path) override;

  std::deque<std::vector<std::string>> answers; // an empty or missing answer cancels
  std::deque<bool> overwriteAnswers;            // a missing answer declines
  std::vector<PanelRequest> requests;
  std::vector<std::string> overwriteQuestions;
};

} // namespace cocoa
