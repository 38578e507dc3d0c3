// The main queue's order, and views: autoresizing, the view tree, the window of a tree, and
// the backend's view of frame changes.
#include "kit/auv3/AUv3MainQueue.h"
#include "kit/auv3/AUv3View.h"
#include "kit/auv3/AUv3ViewController.h"
#include "kit/auv3/ScriptedViewBackend.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using auv3::Rect;
using auv3::Size;
using auv3::View;

TEST(MainQueue, RunsTasksInOrderAndLeavesTasksQueuedByThemForTheNextDrain)
{
  auv3::MainQueue& queue = auv3::MainQueue::Main();
  std::string ran;
  auv3::DispatchAsyncMain([&] {
    ran += "a";
    auv3::DispatchAsyncMain([&] { ran += "c"; });
  });
  auv3::DispatchAsyncMain([&] { ran += "b"; });

  EXPECT_EQ(queue.Drain(), 2);
  EXPECT_EQ(ran, "ab");
  EXPECT_FALSE(queue.IsEmpty());
  EXPECT_EQ(queue.Drain(), 1);
  EXPECT_EQ(ran, "abc");
  EXPECT_TRUE(queue.IsEmpty());
}

TEST(MainQueue, DrainingForOneOwnerRunsOnlyItsTasksInOrder)
{
  auv3::MainQueue& queue = auv3::MainQueue::Main();
  const int mine = 0;
  const int theirs = 0;
  std::string ran;
  auv3::DispatchAsyncMain([&] { ran += "1"; }, &mine);
  auv3::DispatchAsyncMain([&] { ran += "t"; }, &theirs);
  auv3::DispatchAsyncMain([&] { ran += "u"; });
  auv3::DispatchAsyncMain([&] { ran += "2"; }, &mine);

  EXPECT_EQ(queue.DrainOwnedBy(&mine), 2);
  EXPECT_EQ(ran, "12");
  EXPECT_EQ(queue.DrainOwnedBy(&mine), 0);
  EXPECT_EQ(queue.Drain(), 2);
  EXPECT_EQ(ran, "12tu");
}

TEST(View, SubviewsFollowTheirSuperviewsSizeByTheirMasks)
{
  struct Case
  {
    unsigned mask;
    Size expected;
  };
  const Case cases[] = {
    {auv3::kViewNotSizable, {40, 20}},
    {auv3::kViewWidthSizable, {70, 20}},
    {auv3::kViewHeightSizable, {40, 10}},
    {auv3::kViewWidthSizable | auv3::kViewHeightSizable, {70, 10}},
  };
  for (const Case& c : cases)
  {
    auto parent = std::make_shared<View>(Rect{{}, {100, 50}});
    auto child = std::make_shared<View>(Rect{{5, 5}, {40, 20}});
    child->SetAutoresizingMask(c.mask);
    parent->AddSubview(child);

    parent->SetFrameSize({130, 40});
    EXPECT_EQ(child->Frame().size.width, c.expected.width) << c.mask;
    EXPECT_EQ(child->Frame().size.height, c.expected.height) << c.mask;
    EXPECT_EQ(child->Frame().origin.x, 5) << c.mask;

    // Moving the superview resizes nothing.
    parent->SetFrame({{30, 30}, {130, 40}});
    EXPECT_EQ(child->Frame().size.width, c.expected.width) << c.mask;
  }
}

TEST(View, ATreeIsInTheWindowItsTopWasAttachedTo)
{
  int window = 0;
  auto top = std::make_shared<View>();
  auto middle = std::make_shared<View>();
  auto leaf = std::make_shared<View>();
  top->AddSubview(middle);
  middle->AddSubview(leaf);
  EXPECT_FALSE(leaf->IsInWindow());

  top->AttachToWindow(&window);
  EXPECT_EQ(leaf->Window(), &window);

  // Only the top of a tree is attached; a view taken out leaves the window with its subviews.
  middle->AttachToWindow(nullptr);
  EXPECT_TRUE(leaf->IsInWindow());
  middle->RemoveFromSuperview();
  EXPECT_EQ(middle->Superview(), nullptr);
  EXPECT_TRUE(top->Subviews().empty());
  EXPECT_FALSE(leaf->IsInWindow());

  // Adding a view elsewhere takes it out of its old superview first.
  top->AddSubview(leaf);
  EXPECT_TRUE(middle->Subviews().empty());
  EXPECT_EQ(leaf->Superview(), top.get());
  EXPECT_TRUE(leaf->IsInWindow());
}

TEST(View, TheBackendSeesEveryFrameChangeAndABoundsKeepsTheOrigin)
{
  auto backend = std::make_unique<auv3::ScriptedViewBackend>();
  auv3::ScriptedViewBackend& scripted = *backend;
  auv3::SetViewBackend(std::move(backend));
  auto parent = std::make_shared<View>(Rect{{}, {100, 50}});
  auto child = std::make_shared<View>(Rect{{}, {100, 50}});
  child->SetAutoresizingMask(auv3::kViewWidthSizable);
  parent->AddSubview(child);

  parent->SetFrameOrigin({7, 8});
  parent->SetFrameSize({120, 50});
  const std::vector<View*> expected{parent.get(), parent.get(), child.get()};
  EXPECT_EQ(scripted.framesChanged, expected);
  EXPECT_EQ(parent->Bounds().origin.x, 0);
  EXPECT_EQ(parent->Bounds().size.width, 120);
  auv3::SetViewBackend(nullptr);
}

TEST(AUViewController, LoadsItsViewOnceOnFirstUse)
{
  struct Counting : auv3::AUViewController
  {
    void LoadView() override
    {
      ++loads;
      AUViewController::LoadView();
    }
    int loads = 0;
  };
  Counting controller;
  EXPECT_FALSE(controller.IsViewLoaded());
  const View* first = controller.GetView().get();
  EXPECT_EQ(controller.GetView().get(), first);
  EXPECT_EQ(controller.loads, 1);
  EXPECT_EQ(controller.PreferredContentSize().width, 0);
}
} // namespace
