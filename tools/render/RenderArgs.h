// The command line of ondavel-render, parsed into a plan: what to set up before the first
// block and what to change before later blocks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RenderParam
{
  int index = 0;
  double value = 0.0;
};

// One --change FRAME:WHAT. Exactly one of its kinds applies.
struct RenderChange
{
  enum class EKind
  {
    kParam,
    kRate,
    kSample,
    kOutputs
  };
  int64_t frame = 0;
  EKind kind = EKind::kParam;
  RenderParam param;
  double rate = 0.0;
  std::string sample;
  int outputs = 0;
};

struct RenderArgs
{
  double rate = 0.0;
  int block = 0;
  int64_t frames = 0;
  std::vector<RenderParam> params;
  std::vector<RenderChange> changes; // in command-line order
  std::string sample;
  std::string state;
  std::string rawOut;
  std::string wavOut;
  bool help = false; // --help: nothing else is looked at
};

// Parses argv; on failure returns false with a one-line reason in `error`.
bool ParseRenderArgs(int argc, const char* const* argv, RenderArgs& args, std::string& error);

// The tool's usage: its options, and every parameter with its index, name, range and unit, from
// the instrument's parameter table.
std::string RenderUsage();
