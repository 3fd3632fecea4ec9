// Test entry for tests that need the form library: Qt's offscreen
// platform, so no display is needed.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/forms.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  Application->Initialize();
  return RUN_ALL_TESTS();
}
