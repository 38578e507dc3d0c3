// What each message of the page does (the tag table, panel requests, the page's state text,
// the product page, a sample sent as bytes) and the loads of a sample file by its path, which
// the page hears of from the idle pump once they are done.
#include "PageFixture.h"
#include "instrument/OndavelProtocol.h"
#include "instrument/OndavelSettings.h"
#include "platform/mac/OndavelMacFiles.h"

namespace ondavel_test
{
namespace
{
std::vector<std::string> Join(std::vector<std::string> first, const std::vector<std::string>& second)
{
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

class MessageTest : public PageTest
{
protected:
  void SetUp() override
  {
    PageTest::SetUp();
    OpenPage();
  }
};

TEST_F(MessageTest, EveryTagAnswersAndTagsOfTheOtherDirectionChangeNothing)
{
  struct Case
  {
    int tag;
    bool handled;
  };
  const Case cases[] = {{kMsgTagSampleData, true},       {kMsgTagSampleLoaded, false}, {kMsgTagGrainReport, false},
                        {kMsgTagBrowseSample, true},     {kMsgTagSampleName, false},   {kMsgTagUIState, true},
                        {kMsgTagRestoredUIState, false}, {kMsgTagSaveProject, true},   {kMsgTagOpenProject, true},
                        {kMsgTagScope, false},           {kMsgTagOpenWebPage, true},   {15, false},
                        {kMsgTagParamDescription, false}};
  const std::string payload = "page text";
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.tag);
    plug.mUIStateText.Set("kept");
    plug.mPendingDialog = kPendingDialogNone;
    TakeScripts();
    EXPECT_EQ(plug.OnMessage(c.tag, 0, static_cast<int>(payload.size()), payload.data()), c.handled);
    if (!c.handled)
    {
      EXPECT_STREQ(plug.mUIStateText.Get(), "kept");
      EXPECT_EQ(plug.mPendingDialog, kPendingDialogNone);
      EXPECT_TRUE(TakeScripts().empty());
    }
  }
  EXPECT_EQ(workspace->opened.size(), 1u);
}

TEST_F(MessageTest, PanelRequestsWaitForTheTickAndTheLaterOneWins)
{
  Post(kMsgTagBrowseSample, "ignored payload");
  EXPECT_EQ(plug.mPendingDialog, kPendingDialogOpenSample);
  Post(kMsgTagSaveProject, "");
  EXPECT_EQ(plug.mPendingDialog, kPendingDialogSaveProject);
  Post(kMsgTagOpenProject, "");
  EXPECT_EQ(plug.mPendingDialog, kPendingDialogOpenProject);
  EXPECT_TRUE(panels->requests.empty());

  Tick();
  ASSERT_EQ(panels->requests.size(), 1u);
  EXPECT_FALSE(panels->requests[0].save);
  ASSERT_EQ(panels->requests[0].allowedContentTypes.size(), 1u);
  EXPECT_EQ(panels->requests[0].allowedContentTypes[0].extensions, std::vector<std::string>{"ondavel"});
  EXPECT_EQ(plug.mPendingDialog, kPendingDialogNone);
}

TEST_F(MessageTest, TheUIStateTextEndsAtItsFirstZeroByte)
{
  Post(kMsgTagUIState, std::string("abc\0def", 7));
  EXPECT_STREQ(plug.mUIStateText.Get(), "abc");
  Post(kMsgTagUIState, ""); // no "data" at all
  EXPECT_STREQ(plug.mUIStateText.Get(), "");
  Post(kMsgTagUIState, "{\"tab\":2}");
  EXPECT_STREQ(plug.mUIStateText.Get(), "{\"tab\":2}");
}

#ifdef ONDAVEL_APP_BUILD
TEST_F(MessageTest, TheUIStateTextMarksTheStateDirtyOnlyOnceTheAutosaveWasRead)
{
  plug.mStateLoaded = false;
  plug.mStateDirty = false;
  Post(kMsgTagUIState, "early");
  EXPECT_FALSE(plug.mStateDirty);
  plug.mStateLoaded = true;
  Post(kMsgTagUIState, "late");
  EXPECT_TRUE(plug.mStateDirty);
}
#endif

TEST_F(MessageTest, TheProductPageOpensInTheBrowser)
{
  Post(kMsgTagOpenWebPage, "");
  ASSERT_EQ(workspace->opened, std::vector<std::string>{kProductPageURL});
  const std::string url = kProductPageURL;
  EXPECT_EQ(url.rfind("https://", 0), 0u);
  EXPECT_EQ(url.substr(url.find('/', std::string("https://").size())), "/instruments.html");
  EXPECT_TRUE(TakeScripts().empty());
}

TEST_F(MessageTest, ASampleSentAsBytesIsAnsweredAndForgetsThePathOfTheLastOne)
{
  plug.mSamplePath.Set("/earlier/sample.wav");
  Post(kMsgTagSampleData, SineWavBytes());
  EXPECT_TRUE(TakeScripts().empty()) << "the bytes are decoded off the page's thread";
  EXPECT_EQ(SampleAnswersOnceLoaded(), SampleAnswerScripts(kSampleAnswerLoaded));
  EXPECT_STREQ(plug.mSamplePath.Get(), "");
  EXPECT_EQ(plug.mSample.mNumFrames[plug.mSample.mActiveIndex], 4800);
}

TEST_F(MessageTest, BytesThatDoNotDecodeKeepTheSampleAndItsPath)
{
  Post(kMsgTagSampleData, SineWavBytes(1000));
  SampleAnswersOnceLoaded();
  plug.mSamplePath.Set("/earlier/sample.wav");
  const int active = plug.mSample.mActiveIndex;
  for (const std::string& bytes : {std::string("\x13\x99\x02\x7f\x00\xaa\x51\x0c\xee\x42", 10), std::string()})
  {
    Post(kMsgTagSampleData, bytes);
    // The failure, then the sample that plays on.
    EXPECT_EQ(SampleAnswersOnceLoaded(),
              Join(SampleAnswerScripts(kSampleAnswerFailed), SampleAnswerScripts(kSampleAnswerLoaded)));
    EXPECT_STREQ(plug.mSamplePath.Get(), "/earlier/sample.wav");
    EXPECT_EQ(plug.mSample.mActiveIndex, active);
    EXPECT_EQ(plug.mSample.mNumFrames[active], 1000);
  }
  // Data that is not base64 at all is answered at once.
  view->PostMessage(R"({"msg":"SAMFUI","msgTag":0,"ctrlTag":0,"data":"not base64!"})");
  EXPECT_EQ(TakeScripts(), SampleAnswerScripts(kSampleAnswerFailed));
  EXPECT_STREQ(plug.mSamplePath.Get(), "/earlier/sample.wav");
  EXPECT_EQ(plug.mSample.mActiveIndex, active);
}

TEST_F(MessageTest, OtherMessagesWhoseDataIsNotBase64AreDropped)
{
  plug.mUIStateText.Set("kept");
  for (int tag : {kMsgTagUIState, kMsgTagBrowseSample, kMsgTagOpenWebPage})
  {
    SCOPED_TRACE(tag);
    view->PostMessage(R"({"msg":"SAMFUI","msgTag":)" + std::to_string(tag) + R"(,"ctrlTag":0,"data":"@@"})");
    EXPECT_STREQ(plug.mUIStateText.Get(), "kept");
    EXPECT_EQ(plug.mPendingDialog, kPendingDialogNone);
    EXPECT_TRUE(TakeScripts().empty());
  }
  EXPECT_TRUE(workspace->opened.empty());
}

TEST_F(MessageTest, ALoadByPathAnswersThenNamesTheFile)
{
  struct Case
  {
    std::string fileName; // inside the test's folder
    std::string sentName;
  };
  const Case cases[] = {
    {"tone.wav", "tone.wav"}, {"left\\right.wav", "right.wav"}, {"na\xc3\xafve.wav", "na\xc3\xafve.wav"}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.fileName);
    const std::string path = WriteFile(files / c.fileName, SineWavBytes());
    plug.LoadCh2SampleFromUTF8Path(path.c_str());
    EXPECT_EQ(SampleAnswersOnceLoaded(), SampleAnswerScripts(kSampleAnswerLoaded, c.sentName));
    EXPECT_EQ(plug.mSamplePath.Get(), path);
  }
  // Reloading the path that mSamplePath holds leaves it as it was.
  plug.LoadCh2SampleFromUTF8Path(plug.mSamplePath.Get());
  plug.mSampleLoader.WaitUntilIdle();
  EXPECT_EQ(plug.mSamplePath.Get(), (files / "na\xc3\xafve.wav").string());
}

TEST_F(MessageTest, APathWithoutSeparatorsIsSentWholeAsTheName)
{
  WriteFile(files / "plain.wav", SineWavBytes());
  const fs::path previous = fs::current_path();
  fs::current_path(files);
  plug.LoadCh2SampleFromUTF8Path("plain.wav");
  plug.mSampleLoader.WaitUntilIdle();
  fs::current_path(previous);
  EXPECT_EQ(SampleAnswersOnceLoaded(), SampleAnswerScripts(kSampleAnswerLoaded, "plain.wav"));
}

TEST_F(MessageTest, AFailedLoadByPathAnswersZeroAndForgetsThePath)
{
  WriteFile(files / "good.wav", SineWavBytes(2000));
  plug.LoadCh2SampleFromUTF8Path((files / "good.wav").c_str());
  plug.mSampleLoader.WaitUntilIdle();
  const int active = plug.mSample.mActiveIndex;
  struct Case
  {
    std::string path;
    std::string sentName;
  };
  const Case cases[] = {
    {WriteFile(files / "empty.wav", ""), "empty.wav"},
    {WriteFile(files / "noise.wav", "not a sound file at all"), "noise.wav"},
    {(files / "missing.wav").string(), "missing.wav"},
    {files.string() + "/", ""}, // a folder: opens, but never reads
    {"", ""},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.path);
    SampleAnswersOnceLoaded();
    plug.mSamplePath.Set((files / "good.wav").c_str());
    plug.LoadCh2SampleFromUTF8Path(c.path.c_str());
    // The failure names the file; the sample before it plays on.
    EXPECT_EQ(SampleAnswersOnceLoaded(), Join(SampleAnswerScripts(kSampleAnswerFailed, c.sentName),
                                              SampleAnswerScripts(kSampleAnswerLoaded, "good.wav")));
    EXPECT_STREQ(plug.mSamplePath.Get(), "");
    EXPECT_EQ(plug.mSample.mActiveIndex, active);
    EXPECT_EQ(plug.mSample.mNumFrames[active], 2000);
  }
}

} // namespace
} // namespace ondavel_test
