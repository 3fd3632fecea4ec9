// Test entry for tests that need the form library on Windows: the
// application object comes up on user32 as in the program.
#include <gtest/gtest.h>

#include "platform/forms.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  Application->Initialize();
  return RUN_ALL_TESTS();
}
