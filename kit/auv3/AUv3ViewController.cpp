#include "kit/auv3/AUv3ViewController.h"

namespace auv3
{
AUViewController::~AUViewController() = default;

const std::shared_ptr<View>& AUViewController::GetView()
{
  if (!mView)
    LoadView();
  return mView;
}

void AUViewController::LoadView() { mView = std::make_shared<View>(); }
} // namespace auv3
