// A set of positions in an array, kept in ascending order, as the host's view-configuration
// question is answered.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <set>

namespace auv3
{
class IndexSet
{
public:
  IndexSet() = default;
  IndexSet(std::initializer_list<std::size_t> indexes)
    : mIndexes(indexes)
  {
  }

  void AddIndex(std::size_t index) { mIndexes.insert(index); }
  bool ContainsIndex(std::size_t index) const { return mIndexes.count(index) != 0; }
  std::size_t Count() const { return mIndexes.size(); }
  auto begin() const { return mIndexes.begin(); }
  auto end() const { return mIndexes.end(); }
  friend bool operator==(const IndexSet&, const IndexSet&) = default;

private:
  std::set<std::size_t> mIndexes;
};
} // namespace auv3
