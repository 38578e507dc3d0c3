#include "kit/cocoa/ScriptedPanels.h"

namespace cocoa
{

void ScriptedPanelBackend::ShowPanel(const PanelRequest& request, PanelPresentation presentation, PathsHandler done)
{
  requests.push_back(request);
  auto answer = [this, done] {
    std::vector<std::string> paths;
    if (!answers.empty())
    {
      paths = std::move(answers.front());
      answers.pop_front();
    }
    done(std::move(paths));
  };
  if (holdRequests && presentation == PanelPresentation::kRequest)
    held.push_back(answer);
  else
    answer();
}

void ScriptedPanelBackend::ConfirmOverwrite(const std::string& path, void*, PanelPresentation presentation,
                                            AnswerHandler done)
{
  overwriteQuestions.push_back(path);
  auto answer = [this, done] {
    const bool replace = !overwriteAnswers.empty() && overwriteAnswers.front();
    if (!overwriteAnswers.empty())
      overwriteAnswers.pop_front();
    done(replace);
  };
  if (holdRequests && presentation == PanelPresentation::kRequest)
    held.push_back(answer);
  else
    answer();
}

bool ScriptedPanelBackend::AnswerHeld()
{
  if (held.empty())
    return false;
  const std::function<void()> answer = std::move(held.front());
  held.pop_front();
  answer();
  return true;
}

} // namespace cocoa
