// The base classes every component shares: TObject, the event type
// TNotifyEvent and TStringList, an ordered list of texts, indexed from 0.
// No window is needed for any of them: the DDE component and the core use
// them as the form library does.
#pragma once

#include <functional>
#include <vector>

#include "platform/sysutils.h"

class TObject {
 public:
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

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
