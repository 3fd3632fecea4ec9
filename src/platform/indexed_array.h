// A fixed array with declared bounds, such as [1..50], checked on access.
#pragma once

#include <array>

#include "platform/sysutils.h"

template <typename T, int Low, int High>
class IndexedArray {
  static_assert(Low <= High, "empty bounds");

 public:
  static constexpr int kLow = Low;
  static constexpr int kHigh = High;

  T& operator[](int index) { return items_[Offset(index)]; }
  const T& operator[](int index) const { return items_[Offset(index)]; }

 private:
  // Maps a declared index to its slot, so with bounds [1..50] index 1 gives 0 and 50 gives 49; any
  // index outside the bounds throws ERangeError.
  static size_t Offset(int index) {
    if (index < Low || index > High) throw ERangeError();
    return static_cast<size_t>(index - Low);
  }

  // The braces value-initialise every element.
  std::array<T, High - Low + 1> items_{};
};
