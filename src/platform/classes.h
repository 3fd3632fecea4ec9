// TStringList: an ordered list of texts, indexed from 0.
#pragma once

#include <vector>

#include "platform/sysutils.h"

class TStringList {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  void Add(AnsiString text) { items_.push_back(std::move(text)); }
  void Clear() { items_.clear(); }
  // Raises ERangeError outside 0..Count()-1.
  const AnsiString& operator[](int index) const {
    if (index < 0 || index >= Count()) throw ERangeError();
    return items_[static_cast<size_t>(index)];
  }

 private:
  std::vector<AnsiString> items_;
};
