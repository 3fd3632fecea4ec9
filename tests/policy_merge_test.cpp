// Korvalin's policy entries merged into an administrator's file and taken
// out again: each case a file before, Korvalin's entries, and the file
// after (or the place of the conflict).
#include "policy_merge.h"

#include <gtest/gtest.h>

namespace {

PolicyJson J(const char* text) { return PolicyJson::parse(text); }

// Shaped like Firefox's entries: an add-on and a preference.
constexpr char kOurs[] = R"({"policies": {
  "ExtensionSettings": {"a@b": {"installation_mode": "force_installed", "install_url": "file:///x"}},
  "Preferences": {"p": {"Value": false, "Status": "locked"}}}})";

struct MergeCase {
  const char* name;
  const char* before;
  const char* after;     // nullptr: a conflict
  const char* conflict;  // its pointer
};

const MergeCase kMergeCases[] = {
    {"into an empty file", "{}", kOurs, nullptr},
    {"beside the administrator's own policies, each kept in its place",
     R"({"policies": {"DisableTelemetry": true, "Preferences": {"q": {"Value": 1}}}, "x": 1})",
     R"({"policies": {"DisableTelemetry": true,
         "Preferences": {"q": {"Value": 1}, "p": {"Value": false, "Status": "locked"}},
         "ExtensionSettings": {"a@b": {"installation_mode": "force_installed",
                                       "install_url": "file:///x"}}}, "x": 1})",
     nullptr},
    {"beside another add-on's settings",
     R"({"policies": {"ExtensionSettings": {"*": {"installation_mode": "allowed"}}}})",
     R"({"policies": {"ExtensionSettings": {"*": {"installation_mode": "allowed"},
         "a@b": {"installation_mode": "force_installed", "install_url": "file:///x"}},
         "Preferences": {"p": {"Value": false, "Status": "locked"}}}})",
     nullptr},
    {"already there: the same file", kOurs, kOurs, nullptr},
    {"the administrator's other value for our preference",
     R"({"policies": {"Preferences": {"p": {"Value": true, "Status": "locked"}}}})", nullptr,
     "/policies/Preferences/p/Value"},
    {"a non-object where ours is an object", R"({"policies": {"ExtensionSettings": []}})", nullptr,
     "/policies/ExtensionSettings"},
    {"a file that is no object", "[1, 2]", nullptr, ""},
};

TEST(MergePolicy, AddsEveryEntryAndKeepsEveryOtherOrChangesNothingAtAConflict) {
  for (const MergeCase& c : kMergeCases) {
    SCOPED_TRACE(c.name);
    PolicyJson file = J(c.before);
    const std::optional<PolicyConflict> conflict = MergePolicy(file, J(kOurs));
    if (c.after) {
      EXPECT_FALSE(conflict) << conflict->pointer;
      // Order too: the administrator's entries stay where they were.
      EXPECT_EQ(file.dump(), J(c.after).dump());
      EXPECT_TRUE(HoldsPolicy(file, J(kOurs)));
    } else {
      ASSERT_TRUE(conflict);
      EXPECT_EQ(conflict->pointer, c.conflict);
      EXPECT_EQ(file, J(c.before)) << "a refused merge changed the file";
    }
  }
}

TEST(MergePolicy, PointerEscapesSlashAndTilde) {
  PolicyJson file = J(R"({"a/b": {"c~d": 1}})");
  const auto conflict = MergePolicy(file, J(R"({"a/b": {"c~d": 2}})"));
  ASSERT_TRUE(conflict);
  EXPECT_EQ(conflict->pointer, "/a~1b/c~0d");
}

struct RemoveCase {
  const char* name;
  const char* before;
  const char* after;
};

const RemoveCase kRemoveCases[] = {
    {"only ours: nothing left", kOurs, "{}"},
    {"the administrator's entries stay",
     R"({"policies": {"DisableTelemetry": true,
         "ExtensionSettings": {"*": {"installation_mode": "allowed"},
           "a@b": {"installation_mode": "force_installed", "install_url": "file:///x"}},
         "Preferences": {"p": {"Value": false, "Status": "locked"}, "q": {"Value": 1}}}})",
     R"({"policies": {"DisableTelemetry": true,
         "ExtensionSettings": {"*": {"installation_mode": "allowed"}},
         "Preferences": {"q": {"Value": 1}}}})"},
    {"an entry changed since stays whole; the unchanged one goes",
     R"({"policies": {"Preferences": {"p": {"Value": true, "Status": "locked"}},
         "ExtensionSettings": {"a@b": {"installation_mode": "force_installed",
                                       "install_url": "file:///x"}}}})",
     R"({"policies": {"Preferences": {"p": {"Value": true, "Status": "locked"}}}})"},
    {"an entry with a value added since stays whole",
     R"({"policies": {"ExtensionSettings": {"a@b": {"installation_mode": "force_installed",
         "install_url": "file:///x", "updates_disabled": true}}}})",
     R"({"policies": {"ExtensionSettings": {"a@b": {"installation_mode": "force_installed",
         "install_url": "file:///x", "updates_disabled": true}}}})"},
    {"an object that was empty before stays", R"({"policies": {"Preferences": {}}})",
     R"({"policies": {"Preferences": {}}})"},
    {"nothing of ours", R"({"policies": {"DisableTelemetry": true}})",
     R"({"policies": {"DisableTelemetry": true}})"},
    {"a file that is no object", "[1]", "[1]"},
};

TEST(RemovePolicy, TakesOutOnlyOurUnchangedEntriesAndWhatTheyLeaveEmpty) {
  for (const RemoveCase& c : kRemoveCases) {
    SCOPED_TRACE(c.name);
    PolicyJson file = J(c.before);
    RemovePolicy(file, J(kOurs));
    EXPECT_EQ(file.dump(), J(c.after).dump());
  }
}

TEST(HoldsPolicy, EveryOneOfOurEntries) {
  const PolicyJson half = J(R"({"policies": {"Preferences": {"p": {"Value": false,
                               "Status": "locked"}}}})");
  EXPECT_FALSE(HoldsPolicy(half, J(kOurs)));
  EXPECT_FALSE(HoldsPolicy(J("[]"), J(kOurs)));
  PolicyJson more = J(kOurs);
  more["policies"]["DisableTelemetry"] = true;
  EXPECT_TRUE(HoldsPolicy(more, J(kOurs)));
  more["policies"]["Preferences"]["p"]["Value"] = true;
  EXPECT_FALSE(HoldsPolicy(more, J(kOurs)));
}

}  // namespace
