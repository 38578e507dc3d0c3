#include "auv3/OndavelAUViewController.h"

#include "auv3/OndavelAUContainerView.h"
#include "kit/auv3/AUv3MainQueue.h"

void OndavelAUViewController::LoadView()
{
  auto container = std::make_shared<OndavelAUContainerView>(auv3::Rect{{}, {kContainerWidth, kContainerHeight}});
  container->SetAutoresizingMask(kViewAutoresizingMask);
  std::weak_ptr<OndavelAUViewController> weakSelf =
    std::static_pointer_cast<OndavelAUViewController>(weak_from_this().lock());
  container->SetSizeChanged([weakSelf](auv3::Size size) {
    if (const std::shared_ptr<OndavelAUViewController> self = weakSelf.lock())
      self->NotifyHostSize(size);
  });
  SetView(std::move(container));
}

std::shared_ptr<auv3::IPlugAUAudioUnit>
OndavelAUViewController::CreateAudioUnitWithComponentDescription(const auv3::AudioComponentDescription& description,
                                                                 auv3::Error* outError)
{
  SetAudioUnit(auv3::IPlugAUAudioUnit::InitWithComponentDescription<OndavelAudioUnit>(description, outError));
  if (mAudioUnit)
  {
    auv3::DispatchAsyncMain([self = std::static_pointer_cast<OndavelAUViewController>(
                               shared_from_this())] { self->FinishAudioUnitCreation(); },
                            this);
  }
  return mAudioUnit;
}

void OndavelAUViewController::FinishAudioUnitCreation()
{
  if (!mAudioUnit)
    return;
  const auv3::Size editorSize{static_cast<double>(mAudioUnit->Width()), static_cast<double>(mAudioUnit->Height())};
  const std::shared_ptr<auv3::View>& view = GetView();
  SetPreferredContentSize(editorSize);
  if (!view->IsInWindow())
    view->SetFrameSize(editorSize);
  if (view->IsInWindow() && !mPlugView)
    OpenEditor();
}

void OndavelAUViewController::OpenEditor()
{
  if (mPlugView || !mAudioUnit)
    return;
  mPlugView = mAudioUnit->OpenWindow(GetView());
  if (mPlugView)
    mPlugView->SetAutoresizingMask(kViewAutoresizingMask);
  mLastSize = auv3::kZeroSize;
  NotifyHostSize(GetView()->Bounds().size);
}

void OndavelAUViewController::ViewWillAppear()
{
  auv3::AUViewController::ViewWillAppear();
  OpenEditor();
}

void OndavelAUViewController::NotifyHostSize(auv3::Size size)
{
  if (!mPlugView)
    return;
  if (!(size.width > 0.0 && size.height > 0.0))
    return;
  // No int holds such a size, so the audio unit could not pass it on.
  if (size.width > auv3::kIntMaxAsDouble || size.height > auv3::kIntMaxAsDouble)
    return;
  if (auv3::EqualSizes(size, mLastSize))
    return;
  mLastSize = size;
  if (mAudioUnit)
    mAudioUnit->HostResized(size);
}

void OndavelAUViewController::ViewDidDisappear()
{
  if (mPlugView)
  {
    if (mAudioUnit)
      mAudioUnit->CloseWindow();
    mPlugView->RemoveFromSuperview();
    mPlugView.reset();
  }
  auv3::AUViewController::ViewDidDisappear();
}
