// The status window's tool tip for each thing its two labels can show.
#include <gtest/gtest.h>

#include "Unit1_core.h"

namespace {

struct HintCase {
  const char* address;
  const char* verdict;
  const char* hint;
};

const HintCase kCases[] = {
    {"", "", "No browser reports a page, so both lines are empty. korvalin-check tells why."},
    {"10.1.2.3", kInternalVerdict,
     "The server of the browser's page is at 10.1.2.3, inside your region."},
    {"203.0.113.7", kExternalVerdict,
     "The server of the browser's page is at 203.0.113.7, outside your region."},
    // The address before its verdict, or a verdict whose address is gone.
    {"10.1.2.3", "", "The server of the browser's page is at 10.1.2.3."},
    {"", kExternalVerdict, "The server of the browser's page lies outside your region."},
};

TEST(StatusHint, SaysWhatTheLabelsShow) {
  for (const HintCase& c : kCases)
    EXPECT_EQ(StatusHint(c.address, c.verdict), c.hint) << c.address << " " << c.verdict;
}

}  // namespace
