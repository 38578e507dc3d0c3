// The AIFF and AIFF-C reader on small files built byte by byte: the chunk walk, the COMM and
// SSND rules, the 80-bit rate, each encoding and the frame count rule.
#include "instrument/sample/OndavelSample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<unsigned char>;

void AppendBigEndian(Bytes& bytes, uint64_t value, unsigned count)
{
  for (unsigned i = count; i > 0; --i)
    bytes.push_back(static_cast<unsigned char>(value >> (8 * (i - 1))));
}

void AppendText(Bytes& bytes, const std::string& text) { bytes.insert(bytes.end(), text.begin(), text.end()); }

Bytes Join(std::initializer_list<Bytes> parts)
{
  Bytes all;
  for (const Bytes& part : parts)
    all.insert(all.end(), part.begin(), part.end());
  return all;
}

Bytes Chunk(const std::string& id, const Bytes& body)
{
  Bytes chunk;
  AppendText(chunk, id);
  AppendBigEndian(chunk, body.size(), 4);
  chunk.insert(chunk.end(), body.begin(), body.end());
  if (body.size() % 2 == 1)
    chunk.push_back(0);
  return chunk;
}

Bytes Form(const std::string& type, std::initializer_list<Bytes> chunks)
{
  Bytes form;
  AppendText(form, "FORM");
  AppendBigEndian(form, 0, 4); // never read
  AppendText(form, type);
  const Bytes body = Join(chunks);
  form.insert(form.end(), body.begin(), body.end());
  return form;
}

const Bytes kRate44100 = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
const Bytes kRate48000 = {0x40, 0x0E, 0xBB, 0x80, 0, 0, 0, 0, 0, 0};
const Bytes kRate44100Negative = {0xC0, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
const Bytes kRateInfinityCode = {0x7F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0};
const Bytes kRateBeyondDouble = {0x43, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0};     // 2^1024
const Bytes kRateFractional = {0x40, 0x0E, 0xAC, 0x44, 0x80, 0, 0, 0, 0, 0}; // 44100.5
const Bytes kRateZero = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// COMM body: channels, frames, bits, rate, then an optional compression id and empty name.
Bytes Comm(unsigned channels, uint32_t frames, unsigned bits, const Bytes& rate, const std::string& id = "")
{
  Bytes body;
  AppendBigEndian(body, channels, 2);
  AppendBigEndian(body, frames, 4);
  AppendBigEndian(body, bits, 2);
  body.insert(body.end(), rate.begin(), rate.end());
  if (!id.empty())
  {
    AppendText(body, id);
    body.push_back(0); // empty compression name, a Pascal string
    body.push_back(0);
  }
  return Chunk("COMM", body);
}

Bytes Ssnd(const Bytes& samples, uint32_t dataOffset = 0, const Bytes& before = {})
{
  Bytes body;
  AppendBigEndian(body, dataOffset, 4);
  AppendBigEndian(body, 0, 4);
  body.insert(body.end(), before.begin(), before.end());
  body.insert(body.end(), samples.begin(), samples.end());
  return Chunk("SSND", body);
}

struct AiffCase
{
  const char* name;
  Bytes file;
  std::optional<std::vector<float>> expected; // nothing: the file must fail
  double rate = 44100.0;
};

std::vector<AiffCase> Cases()
{
  const Bytes stereo16 = {0x7F, 0xFF, 0x80, 0x00};
  return {
    {"nineteen bytes", Bytes(19, 0), std::nullopt},
    {"16-bit big-endian stereo", Form("AIFF", {Comm(2, 1, 16, kRate44100), Ssnd(stereo16)}),
     std::vector<float>{-0.0000152587890625f}},
    {"rate 48000", Form("AIFF", {Comm(1, 1, 16, kRate48000), Ssnd({0x40, 0x00})}), std::vector<float>{0.5f}, 48000.0},
    {"fractional rate", Form("AIFF", {Comm(1, 1, 16, kRateFractional), Ssnd({0x40, 0x00})}), std::vector<float>{0.5f},
     44100.5},
    {"8-bit signed", Form("AIFF", {Comm(1, 2, 8, kRate44100), Ssnd({0x80, 0x7F})}),
     std::vector<float>{-1.0f, 0.9921875f}},
    {"8-bit signed little-endian", Form("AIFC", {Comm(1, 1, 8, kRate44100, "sowt"), Ssnd({0x80})}),
     std::vector<float>{-1.0f}},
    {"24-bit big-endian", Form("AIFF", {Comm(1, 1, 24, kRate44100), Ssnd({0x80, 0x00, 0x00})}),
     std::vector<float>{-1.0f}},
    {"32-bit big-endian", Form("AIFC", {Comm(1, 1, 32, kRate44100, "in32"), Ssnd({0xC0, 0, 0, 0})}),
     std::vector<float>{-0.5f}},
    {"24-bit little-endian", Form("AIFC", {Comm(1, 1, 24, kRate44100, "23ni"), Ssnd({0x00, 0x00, 0x40})}),
     std::vector<float>{0.5f}},
    {"sowt 16-bit", Form("AIFC", {Comm(1, 1, 16, kRate44100, "sowt"), Ssnd({0x00, 0x80})}), std::vector<float>{-1.0f}},
    {"same bytes plain", Form("AIFF", {Comm(1, 1, 16, kRate44100), Ssnd({0x00, 0x80})}),
     std::vector<float>{0.00390625f}},
    {"id names the encoding, the size the width",
     Form("AIFC", {Comm(1, 1, 16, kRate44100, "in24"), Ssnd({0x40, 0x00})}), std::vector<float>{0.5f}},
    {"fl32 beyond full scale", Form("AIFC", {Comm(1, 1, 32, kRate44100, "fl32"), Ssnd({0x3F, 0xC0, 0, 0})}),
     std::vector<float>{1.5f}},
    {"fl64 stereo",
     Form("AIFC",
          {Comm(2, 1, 64, kRate44100, "FL64"), Ssnd({0x3F, 0xF0, 0, 0, 0, 0, 0, 0, 0xBF, 0xE0, 0, 0, 0, 0, 0, 0})}),
     std::vector<float>{0.25f}},
    {"fl32 with 16-bit size", Form("AIFC", {Comm(1, 1, 16, kRate44100, "fl32"), Ssnd({0, 0})}), std::nullopt},
    {"fl64 with 32-bit size", Form("AIFC", {Comm(1, 1, 32, kRate44100, "fl64"), Ssnd({0, 0, 0, 0})}), std::nullopt},
    {"ulaw", Form("AIFC", {Comm(1, 1, 16, kRate44100, "ulaw"), Ssnd({0, 0})}), std::nullopt},
    {"alaw", Form("AIFC", {Comm(1, 1, 16, kRate44100, "alaw"), Ssnd({0, 0})}), std::nullopt},
    {"unknown id behind the SSND", Form("AIFC", {Ssnd({0, 0}), Comm(1, 1, 16, kRate44100, "ima4")}), std::nullopt},
    {"plain AIFF ignores an id", Form("AIFF", {Comm(1, 1, 16, kRate44100, "fl32"), Ssnd({0x00, 0x80})}),
     std::vector<float>{0.00390625f}},
    {"AIFF-C with an 18-byte COMM stays big-endian", Form("AIFC", {Comm(1, 1, 16, kRate44100), Ssnd({0x00, 0x80})}),
     std::vector<float>{0.00390625f}},
    {"frame count 0 takes all", Form("AIFF", {Comm(1, 0, 16, kRate44100), Ssnd({0x40, 0, 0x20, 0})}),
     std::vector<float>{0.5f, 0.25f}},
    {"frame count beyond the data takes all",
     Form("AIFF", {Comm(1, 9, 16, kRate44100), Ssnd({0x40, 0, 0x20, 0, 0x10})}), std::vector<float>{0.5f, 0.25f}},
    {"frame count below the data", Form("AIFF", {Comm(1, 1, 16, kRate44100), Ssnd({0x40, 0, 0x20, 0})}),
     std::vector<float>{0.5f}},
    {"data offset skips bytes", Form("AIFF", {Comm(1, 1, 16, kRate44100), Ssnd({0x40, 0}, 3, {1, 2, 3})}),
     std::vector<float>{0.5f}},
    {"data offset past the chunk", Form("AIFF", {Comm(1, 1, 16, kRate44100), Ssnd({0x40, 0}, 3)}), std::nullopt},
    {"bad second SSND keeps the first", Form("AIFF", {Comm(1, 1, 16, kRate44100), Ssnd({0x40, 0}), Ssnd({0x20, 0}, 5)}),
     std::vector<float>{0.5f}},
    {"later SSND replaces", Form("AIFF", {Comm(1, 1, 16, kRate44100), Ssnd({0x40, 0}), Ssnd({0x20, 0})}),
     std::vector<float>{0.25f}},
    {"later COMM replaces", Form("AIFF", {Comm(1, 1, 8, kRate48000), Comm(1, 1, 16, kRate44100), Ssnd({0x40, 0})}),
     std::vector<float>{0.5f}},
    {"odd chunk and its pad byte",
     Form("AIFF", {Chunk("NAME", {'a', 'b', 'c'}), Comm(1, 1, 16, kRate44100), Ssnd({0x40, 0})}),
     std::vector<float>{0.5f}},
    {"SSND ahead of COMM", Form("AIFF", {Ssnd({0x40, 0}), Comm(1, 1, 16, kRate44100)}), std::vector<float>{0.5f}},
    {"ids are case sensitive",
     Form("AIFF", {Comm(1, 1, 16, kRate44100), Chunk("ssnd", {0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0})}), std::nullopt},
    {"no COMM", Form("AIFF", {Ssnd({0x40, 0})}), std::nullopt},
    {"short COMM is stepped over", Form("AIFF", {Chunk("COMM", Bytes(17, 0)), Ssnd({0x40, 0})}), std::nullopt},
    {"negative rate", Form("AIFF", {Comm(1, 1, 16, kRate44100Negative), Ssnd({0x40, 0})}), std::nullopt},
    {"exponent 0x7FFF", Form("AIFF", {Comm(1, 1, 16, kRateInfinityCode), Ssnd({0x40, 0})}), std::nullopt},
    {"rate beyond a double", Form("AIFF", {Comm(1, 1, 16, kRateBeyondDouble), Ssnd({0x40, 0})}), std::nullopt},
    {"zero rate", Form("AIFF", {Comm(1, 1, 16, kRateZero), Ssnd({0x40, 0})}), std::nullopt},
    {"no channels", Form("AIFF", {Comm(0, 1, 16, kRate44100), Ssnd({0x40, 0})}), std::nullopt},
    {"no sample size", Form("AIFF", {Comm(1, 1, 0, kRate44100), Ssnd({0x40, 0})}), std::nullopt},
    {"12-bit samples", Form("AIFF", {Comm(1, 1, 12, kRate44100), Ssnd({0x40, 0})}), std::nullopt},
    {"less than one frame", Form("AIFF", {Comm(2, 1, 16, kRate44100), Ssnd({0x40, 0})}), std::nullopt},
  };
}

TEST(AiffReader, CasesTable)
{
  for (const AiffCase& c : Cases())
  {
    SCOPED_TRACE(c.name);
    std::vector<float> out{9.0f};
    double rate = 7.0;
    const bool decoded = OndavelSample::DecodeAiff(c.file.data(), c.file.size(), out, rate);
    ASSERT_EQ(decoded, c.expected.has_value());
    if (!decoded)
    {
      EXPECT_EQ(out, std::vector<float>{9.0f});
      EXPECT_EQ(rate, 7.0);
      continue;
    }
    EXPECT_EQ(out, *c.expected);
    EXPECT_EQ(rate, c.rate);
  }
}

// A chunk whose size runs past the end stops the walk: a file cut inside its only SSND fails,
// while one with an earlier complete SSND keeps that one.
TEST(AiffReader, CutShortInsideTheSoundChunk)
{
  Bytes whole = Form("AIFF", {Comm(1, 0, 16, kRate44100), Ssnd({0x40, 0, 0x20, 0, 0x10, 0})});
  Bytes cut(whole.begin(), whole.end() - 2);
  std::vector<float> out;
  double rate = 0.0;
  EXPECT_FALSE(OndavelSample::DecodeAiff(cut.data(), cut.size(), out, rate));

  Bytes twice = Form("AIFF", {Comm(1, 0, 16, kRate44100), Ssnd({0x40, 0}), Ssnd({0x20, 0, 0x10, 0})});
  twice.resize(twice.size() - 2);
  ASSERT_TRUE(OndavelSample::DecodeAiff(twice.data(), twice.size(), out, rate));
  EXPECT_EQ(out, std::vector<float>{0.5f});
}

// Decode sends FORM/AIFF and FORM/AIFC files to this reader.
TEST(AiffReader, ReachedThroughDecode)
{
  const Bytes file = Form("AIFC", {Comm(2, 1, 16, kRate44100, "sowt"), Ssnd({0xFF, 0x7F, 0x00, 0x80})});
  std::vector<float> out;
  double rate = 0.0;
  ASSERT_TRUE(OndavelSample::Decode(file.data(), file.size(), out, rate));
  EXPECT_EQ(out, std::vector<float>{-0.0000152587890625f});
  EXPECT_EQ(rate, 44100.0);
}

} // namespace
