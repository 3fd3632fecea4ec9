#include "platform/forms/forms_platform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct VariableCase {
  const char* qt_qpa_platform;  // null: not set
  std::vector<std::string> arguments;
  bool on_x11;
};

class QtPlatformVariable : public ::testing::TestWithParam<VariableCase> {};

TEST_P(QtPlatformVariable, ChoosesX11UnlessThePersonNamedAPlatform) {
  EXPECT_EQ(QtPlatformArguments(GetParam().qt_qpa_platform), GetParam().arguments);
  EXPECT_EQ(RunsOnX11(GetParam().qt_qpa_platform), GetParam().on_x11);
}

const std::vector<std::string> kX11 = {"-platform", "xcb"};

INSTANTIATE_TEST_SUITE_P(Values, QtPlatformVariable,
                         ::testing::Values(VariableCase{nullptr, kX11, true},
                                           // Qt takes an empty variable for an unset one, and
                                           // would then pick Wayland by itself.
                                           VariableCase{"", kX11, true},
                                           VariableCase{"xcb", {}, true},
                                           VariableCase{"xcb;wayland", {}, true},
                                           VariableCase{"wayland", {}, false},
                                           VariableCase{"wayland;xcb", {}, false},
                                           VariableCase{"offscreen", {}, false}));

TEST(PlatformWarning, OnlyWhereTheWindowIsShownWithoutX11) {
  for (const char* quiet : {"xcb", "offscreen", "minimal"})
    EXPECT_EQ(PlatformWarning(quiet), "") << quiet;
  for (const char* shown : {"wayland", "wayland-egl", "eglfs"}) {
    std::string warning = PlatformWarning(shown);
    EXPECT_NE(warning.find('"' + std::string(shown) + '"'), std::string::npos) << warning;
    EXPECT_EQ(warning.find('\n'), std::string::npos) << warning;
  }
}

TEST(NoX11DisplayMessage, NamesXWaylandOnlyInAWaylandSession) {
  for (const char* display : {static_cast<const char*>(nullptr), ":7"}) {
    std::string wayland = NoX11DisplayMessage(display, "wayland-0");
    EXPECT_NE(wayland.find("XWayland"), std::string::npos) << wayland;
    EXPECT_NE(wayland.find("QT_QPA_PLATFORM=wayland"), std::string::npos) << wayland;
    std::string x11 = NoX11DisplayMessage(display, nullptr);
    EXPECT_EQ(x11.find("Wayland"), std::string::npos) << x11;
    EXPECT_NE(x11.find("xvfb-run"), std::string::npos) << x11;
  }
  // An empty WAYLAND_DISPLAY names no session.
  EXPECT_EQ(NoX11DisplayMessage(nullptr, "").find("Wayland"), std::string::npos);
}

}  // namespace
