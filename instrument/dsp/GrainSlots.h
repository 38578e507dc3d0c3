// The granular voice's 64 grain slots: the lanes the kernels render, and each slot as an
// OndavelGrain record for whoever inspects or sets a grain. A record read is a copy; assigning
// a record to a slot writes its fields into the lanes, `active` included.
#pragma once

#include <cstddef>
#include <iterator>

#include "instrument/dsp/OndavelGrain.h"

class GrainSlots
{
public:
  // Slot `index` as a record, which assignment writes back.
  class Slot : public OndavelGrain
  {
  public:
    Slot(GrainLanes& lanes, int index)
      : OndavelGrain(Read(lanes, index))
      , mLanes(&lanes)
      , mIndex(index)
    {
    }
    Slot(const Slot&) = default;
    Slot& operator=(const OndavelGrain& grain)
    {
      Write(*mLanes, mIndex, grain);
      OndavelGrain::operator=(grain);
      return *this;
    }
    Slot& operator=(const Slot& other) { return *this = static_cast<const OndavelGrain&>(other); }

  private:
    GrainLanes* mLanes;
    int mIndex;
  };

  // Visits the slots in order as records.
  class Iterator
  {
  public:
    using iterator_category = std::input_iterator_tag;
    using value_type = OndavelGrain;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = OndavelGrain;

    Iterator(const GrainLanes& lanes, int index)
      : mLanes(&lanes)
      , mIndex(index)
    {
    }
    OndavelGrain operator*() const { return Read(*mLanes, mIndex); }
    Iterator& operator++()
    {
      ++mIndex;
      return *this;
    }
    Iterator operator++(int)
    {
      Iterator before = *this;
      ++mIndex;
      return before;
    }
    bool operator==(const Iterator& other) const { return mIndex == other.mIndex; }

  private:
    const GrainLanes* mLanes;
    int mIndex;
  };

  OndavelGrain operator[](int index) const { return Read(lanes, index); }
  Slot operator[](int index) { return Slot(lanes, index); }
  Iterator begin() const { return Iterator(lanes, 0); }
  Iterator end() const { return Iterator(lanes, kGrainSlots); }
  static constexpr int size() { return kGrainSlots; }

  // Slot i's attack and the phase scales that follow from it.
  static void SetAttack(GrainLanes& lanes, int i, double attack)
  {
    constexpr double kPi = 3.141592653589793;
    lanes.attack[i] = attack;
    lanes.risingPhaseScale[i] = kPi / attack;
    lanes.fallingPhaseScale[i] = kPi / (1.0 - attack);
  }

  GrainLanes lanes{};

private:
  static OndavelGrain Read(const GrainLanes& lanes, int i)
  {
    return {.active = (lanes.active >> i & 1) != 0,
            .pos = lanes.pos[i],
            .increment = lanes.increment[i],
            .pitchHz = lanes.pitchHz[i],
            .gainL = lanes.gainL[i],
            .gainR = lanes.gainR[i],
            .attack = lanes.attack[i],
            .start = lanes.start[i],
            .span = lanes.span[i]};
  }

  static void Write(GrainLanes& lanes, int i, const OndavelGrain& grain)
  {
    const uint64_t bit = uint64_t{1} << i;
    lanes.active = grain.active ? lanes.active | bit : lanes.active & ~bit;
    lanes.pos[i] = grain.pos;
    lanes.increment[i] = grain.increment;
    lanes.pitchHz[i] = grain.pitchHz;
    lanes.gainL[i] = grain.gainL;
    lanes.gainR[i] = grain.gainR;
    SetAttack(lanes, i, grain.attack);
    lanes.start[i] = grain.start;
    lanes.span[i] = grain.span;
  }
};
