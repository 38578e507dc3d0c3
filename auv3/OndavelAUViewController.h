// OndavelAUViewController: the factory of the instrument's audio unit and the controller of
// the view the host shows. It opens the instrument's web editor inside its container view
// once an audio unit exists and the view is shown, passes every real size change of the view
// to the audio unit, and closes the editor when the view disappears. All of it on the main
// thread, except the creation of the audio unit, which queues its view work there.
// Make it with std::make_shared: queued work and the container's size block refer to it.
#pragma once

#include <memory>

#include "auv3/OndavelAudioUnit.h"
#include "kit/auv3/AUv3Geometry.h"
#include "kit/auv3/AUv3View.h"
#include "kit/auv3/AUv3ViewController.h"

class OndavelAUViewController final : public auv3::AUViewController, public auv3::AUAudioUnitFactory
{
public:
  // The container's first frame and the editor view's, and the masks of both.
  static constexpr double kContainerWidth = 1328.0;
  static constexpr double kContainerHeight = 747.0;
  static constexpr unsigned kViewAutoresizingMask = auv3::kViewWidthSizable | auv3::kViewHeightSizable;

  // An OndavelAUContainerView whose size reports reach NotifyHostSize while this controller
  // exists.
  void LoadView() override;

  // The new audio unit, or null with the initializer's error. Queues the view work for a new
  // audio unit on the main queue (which keeps the controller alive until it has run).
  std::shared_ptr<auv3::IPlugAUAudioUnit>
  CreateAudioUnitWithComponentDescription(const auv3::AudioComponentDescription& description,
                                          auv3::Error* outError) override;

  // Opens the editor in the view unless one is open or there is no audio unit, and reports
  // the view's size.
  void OpenEditor();
  void ViewWillAppear() override;
  // Passes size to the audio unit while an editor is open, when both sides are above 0, ints
  // hold them, and it differs from the last size passed.
  void NotifyHostSize(auv3::Size size);
  // Closes an open editor and takes its view out of the container.
  void ViewDidDisappear() override;

  const std::shared_ptr<IPlugAUAudioUnit_vOndavel>& AudioUnit() const { return mAudioUnit; }
  void SetAudioUnit(std::shared_ptr<IPlugAUAudioUnit_vOndavel> audioUnit) { mAudioUnit = std::move(audioUnit); }

  // The editor view while an editor is open, and the last size passed to the audio unit.
  const std::shared_ptr<auv3::View>& PlugView() const { return mPlugView; }
  auv3::Size LastSize() const { return mLastSize; }

private:
  // The view work for a new audio unit, on the main queue.
  void FinishAudioUnitCreation();

  // Destroyed in reverse order: the audio unit first, then the editor view.
  std::shared_ptr<auv3::View> mPlugView;
  auv3::Size mLastSize;
  std::shared_ptr<IPlugAUAudioUnit_vOndavel> mAudioUnit;
};
