// AUViewController: the controller of the view a host shows for an audio unit. Its view is
// made on first use by LoadView; the host (or the plug-in's editor side) tells it when the
// view is about to appear and when it has gone. Controllers live in shared pointers, so that
// work queued for later and blocks kept by views can hold them strongly or weakly.
//
// AUAudioUnitFactory: what a host calls to create the audio unit.
#pragma once

#include <memory>

#include "kit/auv3/AUv3Geometry.h"
#include "kit/auv3/AUv3View.h"
#include "kit/auv3/IPlugAUAudioUnit.h"

namespace auv3
{
class AUViewController : public std::enable_shared_from_this<AUViewController>
{
public:
  AUViewController() = default;
  virtual ~AUViewController();
  AUViewController(const AUViewController&) = delete;
  AUViewController& operator=(const AUViewController&) = delete;

  // The view, loaded through LoadView when it is not loaded yet.
  const std::shared_ptr<View>& GetView();
  bool IsViewLoaded() const { return mView != nullptr; }
  void SetView(std::shared_ptr<View> view) { mView = std::move(view); }
  // Makes the view; by default an empty one.
  virtual void LoadView();

  virtual void ViewWillAppear() {}
  virtual void ViewDidDisappear() {}

  // The size the controller would like its view to have; zero until set.
  Size PreferredContentSize() const { return mPreferredContentSize; }
  void SetPreferredContentSize(Size size) { mPreferredContentSize = size; }

private:
  std::shared_ptr<View> mView;
  Size mPreferredContentSize;
};

class AUAudioUnitFactory
{
public:
  // The new audio unit, or null with *outError (when given) saying why.
  virtual std::shared_ptr<IPlugAUAudioUnit>
  CreateAudioUnitWithComponentDescription(const AudioComponentDescription& description, Error* outError) = 0;

protected:
  ~AUAudioUnitFactory() = default;
};
} // namespace auv3
