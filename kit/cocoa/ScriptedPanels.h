// A panel backend for tests: it records every request and answers from a queue that the test
// fills (a list of paths, or nothing for a cancelled panel); overwrite questions are answered
// from a second queue and recorded too. Panels are answered at once, unless the test holds
// the requested ones: those wait until it lets the person answer them.
#pragma once

#include "kit/cocoa/CocoaPanels.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace cocoa
{

class ScriptedPanelBackend final : public PanelBackend
{
public:
  void ShowPanel(const PanelRequest& request, PanelPresentation presentation, PathsHandler done) override;
  void ConfirmOverwrite(const std::string& path, void* window, PanelPresentation presentation,
                        AnswerHandler done) override;
  // Answers the oldest held panel or question from the queues; false when none waits.
  bool AnswerHeld();

  std::deque<std::vector<std::string>> answers; // an empty or missing answer cancels
  std::deque<bool> overwriteAnswers;            // a missing answer declines
  std::vector<PanelRequest> requests;
  std::vector<std::string> overwriteQuestions;
  bool holdRequests = false; // requested panels and questions wait for AnswerHeld
  std::deque<std::function<void()>> held;
};

} // namespace cocoa
