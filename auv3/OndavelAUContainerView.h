// OndavelAUContainerView: the view the host shows; the instrument's editor sits inside it.
// Every change of its size is reported through sizeChanged (a change of origin alone is not).
#pragma once

#include <functional>

#include "kit/auv3/AUv3View.h"

class OndavelAUContainerView final : public auv3::View
{
public:
  using SizeChangedBlock = std::function<void(auv3::Size)>;

  using auv3::View::View;

  void SetFrame(auv3::Rect frame) override;
  void SetFrameSize(auv3::Size size) override;

  const SizeChangedBlock& SizeChanged() const { return mSizeChanged; }
  void SetSizeChanged(SizeChangedBlock block) { mSizeChanged = std::move(block); }

private:
  // Called with the new size after the frame changed, when it differs from oldSize.
  void ReportSize(auv3::Size oldSize, auv3::Size newSize) const;

  SizeChangedBlock mSizeChanged;
};
