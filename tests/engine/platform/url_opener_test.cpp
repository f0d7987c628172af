// Which links may be opened, and that an opened one reaches the opener as exactly one argument
// with no shell in between.
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/platform/url_opener.h"
#include "support/case_name.h"

namespace mud {
namespace {

// One row of the policy table: the address to try, whether it should reach the launcher, and an
// optional label for the generated test name.
struct UrlCase {
  const char* url;
  bool opens;
  const char* name = nullptr;  // where the address alone would read like another case's
};

class UrlPolicy : public ::testing::TestWithParam<UrlCase> {};

// The recorder stands in for the real launcher, so no program starts. An accepted address must
// give exactly one call, a refused one no call and a single log line.
TEST_P(UrlPolicy, OpensOnlyPlainHttpUrlsAsOneArgument) {
  const UrlCase c = GetParam();
  std::vector<std::vector<std::string>> calls;
  const UrlLauncher recorder = [&](const std::vector<std::string>& argv) {
    calls.push_back(argv);
    return true;
  };
  Log::SetQuiet(true);
  // Lines left by earlier cases would upset the count of one below.
  Log::ClearRecent();
  const bool opened = static_cast<bool>(OpenUrl(c.url, recorder));
  // Logging is restored before the assertions, because a failing ASSERT returns from the test body
  // at once.
  Log::SetQuiet(false);
  EXPECT_EQ(opened, c.opens);
  if (c.opens) {
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], (std::vector<std::string>{"xdg-open", c.url}));
  } else {
    EXPECT_TRUE(calls.empty());
    const auto lines = Log::Recent();
    ASSERT_EQ(lines.size(), 1u) << "a refusal is one log line";
    EXPECT_NE(lines[0].find("url: refused"), std::string::npos);
    // The row with a newline before "rm" is the one that would otherwise split the entry in two.
    EXPECT_EQ(lines[0].find('\n'), std::string::npos) << "the URL must not break the log line";
  }
}

// The accepted rows show that a semicolon, an ampersand and a valid escape such as %20 are
// allowed, while quotes, backquotes, spaces, control characters and raw non-ASCII bytes are
// refused. Other refusals turn on structure: %zz is not hexadecimal, 100% ends without its two
// digits, and port 99999 exceeds 65535.
INSTANTIATE_TEST_SUITE_P(
    Urls, UrlPolicy,
    ::testing::Values(
        UrlCase{"https://example.org/x?a=1", true}, UrlCase{"http://example.org", true},
        UrlCase{"HTTPS://Example.org/Path#part", true}, UrlCase{"https://example.org/a;b=c&d=%20e", true},
        UrlCase{"https://[2001:db8::1]:8443/x", true}, UrlCase{"https://sub.example.org:8080/", true},
        UrlCase{"file:///etc/passwd", false}, UrlCase{"javascript:alert(document.cookie)", false},
        UrlCase{"https://example.org/\";rm -rf ~;\"", false}, UrlCase{"https://example.org/';id;'", false, "quoted_command"},
        UrlCase{"https://example.org/a b", false}, UrlCase{"https://example.org/\nrm", false},
        UrlCase{"https://example.org/\t", false, "trailing_tab"}, UrlCase{" https://example.org", false, "leading_space"},
        UrlCase{"https://example.org/`id`", false, "backquoted_command"}, UrlCase{"https://example.org/<script>", false},
        UrlCase{"https://example.org/caf\xC3\xA9", false}, UrlCase{"https://example.org/%zz", false},
        UrlCase{"https://example.org/100%", false}, UrlCase{"https://", false}, UrlCase{"https:///path", false},
        UrlCase{"https://user@evil.example", false}, UrlCase{"https://-flag.example", false},
        UrlCase{"https://example.org:99999/", false}, UrlCase{"https://example.org:/", false, "empty_port"},
        UrlCase{"ftp://example.org", false}, UrlCase{"//example.org", false}, UrlCase{"", false, "empty"},
        UrlCase{"xdg-open https://example.org", false}),
    [](const auto& info) {
      // GoogleTest needs unique names made of letters, digits and underscores. A given label
      // replaces the one derived from the address, so "empty_port" becomes Refused_empty_port.
      return std::string(info.param.opens ? "Opens_" : "Refused_") +
             (info.param.name ? info.param.name : test::CaseNameFrom(info.param.url));
    });

TEST(UrlOpener, RefusesOverlongUrls) {
  // The prefix is 20 characters, so 2020 in total must pass and 3020 must not; the exact limit
  // between them is not pinned here.
  EXPECT_TRUE(WhyUrlIsRefused("https://example.org/" + std::string(2000, 'a')).empty());
  EXPECT_FALSE(WhyUrlIsRefused("https://example.org/" + std::string(3000, 'a')).empty());
}

TEST(UrlOpener, TheInstalledLauncherIsUsedAndCanBeRestored) {
  std::vector<std::string> seen;
  UrlLauncher previous = SetUrlLauncher([&](const std::vector<std::string>& argv) {
    seen = argv;
    return true;
  });
  EXPECT_TRUE(OpenUrl("https://example.org/x?a=1"));
  EXPECT_EQ(seen, (std::vector<std::string>{"xdg-open", "https://example.org/x?a=1"}));
  // Emptied so that the later check proves the refused address never reached the launcher.
  seen.clear();
  Log::SetQuiet(true);
  EXPECT_FALSE(OpenUrl("file:///etc/passwd"));
  Log::SetQuiet(false);
  EXPECT_TRUE(seen.empty());
  // The installed lambda refers to the local `seen`, so it must be replaced before the test
  // returns. The checks above are EXPECTs, which let control reach this line even when they fail.
  SetUrlLauncher(previous);
}

// The real launcher: a file name full of shell syntax must arrive as one literal argument.
TEST(SpawnDetached, PassesArgumentsLiterallyWithoutAShell) {
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "mudlark_spawn_test";
  // A file left by an earlier run would end the wait at once and prove nothing.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  // A shell would cut the command at the semicolon and touch only "a", so the full name would
  // never appear.
  const std::filesystem::path tricky = dir / "a;touch injected 'b' $(x)";
  ASSERT_TRUE(SpawnDetached({"touch", tricky.string()}));
  // The launch does not wait for touch to finish, so the test polls, and the deadline turns a
  // missing file into a failure instead of a hang.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!std::filesystem::exists(tricky) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(std::filesystem::exists(tricky));
  EXPECT_FALSE(std::filesystem::exists(dir / "injected"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);
  std::filesystem::remove_all(dir);
}

TEST(SpawnDetached, AMissingProgramIsReportedNotThrown) {
  Log::SetQuiet(true);
  Log::ClearRecent();
  EXPECT_FALSE(SpawnDetached({"mudlark-no-such-program-xyz", "https://example.org"}));
  // An empty argument list has no program to run and must also come back as a failure.
  EXPECT_FALSE(SpawnDetached({}));
  Log::SetQuiet(false);
  EXPECT_TRUE(Log::Contains("could not start mudlark-no-such-program-xyz"));
}

// The real launcher reports how the opener ended: exit status 0 opened the page, anything else did not.
TEST(SpawnDetached, TheOpenersExitSaysWhetherThePageOpened) {
  struct Case {
    const char* program;
    UrlOpening::State outcome;
  };
  Log::SetQuiet(true);
  // `true` exits with 0 and `false` with a non-zero status, so both start properly and differ only
  // in how they end.
  for (const Case c : {Case{"true", UrlOpening::State::Opened}, Case{"false", UrlOpening::State::Failed}}) {
    const UrlOpening opening = SpawnDetached({c.program});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The outcome is known only after the program exits, so the same object is asked again until
    // it leaves Pending.
    while (opening.state() == UrlOpening::State::Pending && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(opening.state(), c.outcome) << c.program;
  }
  // No polling here: a program that cannot start has already failed when the call returns.
  EXPECT_TRUE(SpawnDetached({"mudlark-no-such-program-xyz"}).failed()) << "known at once";
  Log::SetQuiet(false);
}

}  // namespace
}  // namespace mud
