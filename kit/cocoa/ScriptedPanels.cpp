#include "kit/cocoa/ScriptedPanels.h"

namespace cocoa
{

std::vector<std::string> ScriptedPanelBackend::RunModal(const PanelRequest& request)
{
  requests.push_back(request);
  if (answers.empty())
    return {};
  std::vector<std::string> answer = std::move(answers.front());
  answers.pop_front();
  return answer;
}

bool ScriptedPanelBackend::ConfirmOverwrite(const std::string& path)
{
  overwriteQuestions.push_back(path);
  if (overwriteAnswers.empty())
    return false;
  const bool answer = overwriteAnswers.front();
  overwriteAnswers.pop_front();
  return answer;
}

} // namespace cocoa
