// The page's tests run on a copy of the parameter description; this keeps the copy honest:
// it must be, byte for byte, the text the instrument sends its page when the page loads.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "instrument/Ondavel.h"
#include "kit/iplug/HeadlessHost.h"

namespace
{
std::string ReadFixture()
{
  std::ifstream in(ONDAVEL_WEB_DESCRIPTION_FIXTURE, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
    text.pop_back();
  return text;
}
} // namespace

TEST(PageDescriptionFixture, EqualsTheInstrumentsDescription)
{
  iplug::HeadlessHost host;
  const auto& plug = static_cast<const Ondavel&>(host.Plug());
  const std::string fixture = ReadFixture();
  ASSERT_FALSE(fixture.empty()) << "no fixture at " << ONDAVEL_WEB_DESCRIPTION_FIXTURE;
  EXPECT_EQ(plug.GetParameterDescriptionJSON(), fixture);
}
