// The messages between the instrument and its page: tags, the spectrum control tag and the
// payload sizes. The page keeps its own copy of these numbers; a test compares the two.
#pragma once

enum EMsgTags
{
  kMsgTagSampleData = 0,      // page -> instrument: the bytes of a whole audio file
  kMsgTagSampleLoaded = 1,    // instrument -> page: 1 byte, an ESampleAnswer
  kMsgTagGrainReport = 2,     // instrument -> page: int32 count, float32 pan
  kMsgTagBrowseSample = 3,    // page -> instrument: open the sample panel
  kMsgTagSampleName = 4,      // instrument -> page: UTF-8 file name of the answer before it
  kMsgTagUIState = 5,         // page -> instrument: the page's own state text
  kMsgTagRestoredUIState = 6, // instrument -> page: the page state of a restored state
  kMsgTagSaveProject = 7,     // page -> instrument: open the save panel for projects
  kMsgTagOpenProject = 8,     // page -> instrument: open the open panel for projects
  kMsgTagScope = 9,           // instrument -> page: 1600 left then 1600 right float32
  kMsgTagOpenWebPage = 14,    // page -> instrument: open the product page in the browser
};

// The byte of kMsgTagSampleLoaded: what became of a load, or the state of the sample as the
// instrument has it. A kMsgTagSampleName with the file's name follows whenever the instrument
// knows it (a file loaded by path, not one the page sent as bytes).
enum ESampleAnswer
{
  kSampleAnswerFailed = 0,  // a load failed; the sample before it plays on
  kSampleAnswerLoaded = 1,  // a sample plays
  kSampleAnswerLoading = 2, // a load is under way; the sample before it plays meanwhile
  kSampleAnswerMissing = 3, // the state names a file that could not be loaded
  kSampleAnswerNone = 4,    // no sample has been loaded
};

enum ECtrlTags
{
  kCtrlTagSpectrum = 0,
};

// The parameter description travels under this tag; it is the kit's, not an EMsgTags value.
constexpr int kMsgTagParamDescription = -1;

constexpr int kSampleLoadedBytes = 1;
constexpr int kGrainReportBytes = 8;
constexpr int kScopeFrames = 1600;
constexpr int kScopeBytes = 2 * kScopeFrames * 4; // 12800
constexpr int kSpectrumBins = 512;
constexpr int kSpectrumFrameBytes = 12 + 2 * kSpectrumBins * 4; // 4108
