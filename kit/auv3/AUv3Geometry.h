// Points, sizes and rectangles of views, in doubles as the platform's views keep them, and
// the conversions of a host's size to whole pixels.
#pragma once

#include <optional>

namespace auv3
{
struct Point
{
  double x = 0.0;
  double y = 0.0;
};

struct Size
{
  double width = 0.0;
  double height = 0.0;
};

struct Rect
{
  Point origin;
  Size size;
};

constexpr Size kZeroSize{};

// Exact comparison: a NaN is equal to nothing, -0.0 equals 0.0.
constexpr bool EqualSizes(Size a, Size b) { return a.width == b.width && a.height == b.height; }

// The largest int, as the double that host sizes are compared with.
constexpr double kIntMaxAsDouble = 2147483647.0;

// value cut toward zero, or nothing when the result is not an int (NaN, an infinity, or
// outside INT_MIN .. INT_MAX).
constexpr std::optional<int> TruncateToInt(double value)
{
  if (!(value > -2147483649.0 && value < 2147483648.0))
    return std::nullopt;
  return static_cast<int>(value);
}
} // namespace auv3
