#include "auv3/OndavelAUContainerView.h"

void OndavelAUContainerView::SetFrame(auv3::Rect frame)
{
  const auv3::Size oldSize = Frame().size;
  auv3::View::SetFrame(frame);
  ReportSize(oldSize, frame.size);
}

void OndavelAUContainerView::SetFrameSize(auv3::Size size)
{
  const auv3::Size oldSize = Frame().size;
  auv3::View::SetFrameSize(size);
  ReportSize(oldSize, size);
}

void OndavelAUContainerView::ReportSize(auv3::Size oldSize, auv3::Size newSize) const
{
  if (!auv3::EqualSizes(oldSize, newSize) && mSizeChanged)
    mSizeChanged(newSize);
}
