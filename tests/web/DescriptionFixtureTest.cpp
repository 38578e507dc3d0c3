// The page's tests run on copies of what the instrument knows; these keep the copies honest:
// - the parameter description must be, byte for byte, the text the instrument sends its page
//   when the page loads;
// - the words the page keeps of its own (each parameter's unit and value texts, the chord
//   voice's intervals by chord) must be the instrument's table's, which the page's module tests
//   then compare with the page.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "instrument/Ondavel.h"
#include "kit/iplug/HeadlessHost.h"

namespace
{
std::string ReadFixture(const char* path)
{
  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
    text.pop_back();
  return text;
}

nlohmann::ordered_json InstrumentWords()
{
  nlohmann::ordered_json params = nlohmann::ordered_json::array();
  for (const OndavelParamSpec& row : kParamSpecs)
  {
    nlohmann::ordered_json texts = nlohmann::ordered_json::array();
    for (int i = 0; i < row.nTexts; ++i)
      texts.push_back(row.texts[static_cast<size_t>(i)]);
    params.push_back({{"name", row.name}, {"unit", row.unit}, {"texts", texts}});
  }
  nlohmann::ordered_json intervals = nlohmann::ordered_json::object();
  const OndavelParamSpec& chord = kParamSpecs[kChord];
  for (int i = 0; i < chord.nTexts; ++i)
    intervals[chord.texts[static_cast<size_t>(i)]] = OndavelCh1Engine::kChordIntervals[i];
  return {{"params", params}, {"chordIntervals", intervals}};
}
} // namespace

TEST(PageDescriptionFixture, EqualsTheInstrumentsDescription)
{
  iplug::HeadlessHost host;
  const auto& plug = static_cast<const Ondavel&>(host.Plug());
  const std::string fixture = ReadFixture(ONDAVEL_WEB_DESCRIPTION_FIXTURE);
  ASSERT_FALSE(fixture.empty()) << "no fixture at " << ONDAVEL_WEB_DESCRIPTION_FIXTURE;
  EXPECT_EQ(plug.GetParameterDescriptionJSON(), fixture);
}

TEST(PageDescriptionFixture, WordsEqualTheInstrumentsTable)
{
  const std::string fixture = ReadFixture(ONDAVEL_WEB_WORDS_FIXTURE);
  ASSERT_FALSE(fixture.empty()) << "no fixture at " << ONDAVEL_WEB_WORDS_FIXTURE;
  const std::string words = InstrumentWords().dump(2);
  EXPECT_EQ(words, fixture) << "the instrument's words, for the fixture:\n" << words;
}
