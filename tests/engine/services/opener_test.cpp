// Outbound links: which ones are opened, and how the desktop opener is started.
#include "engine/services/opener.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/core/log.h"
#include "tests/support/temp_dir.h"

namespace {

using engine::services::IsWebLink;

// The rows together pin the rule: the scheme matches in either case and must begin at the first
// character, the host may not be empty, and a space or newline refuses the link. A failing row
// prints its URL and the rows after it still run.
TEST(LinkOpener, OnlyHttpAndHttpsLinksWithAHostAreOpened) {
  struct Case {
    const char* url;
    bool web;
  };
  const Case cases[] = {
      {"https://social.example/maker", true},
      {"http://social.example", true},
      {"HTTPS://Social.Example/Page?x=1#top", true},
      {"https://x.example/a;b$(touch%20p)", true},  // characters a shell would act on are just characters
      {"market://details?id=com.x", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"https://", false},
      {"https:///path", false},
      {"https://x.example/a b", false},
      {"https://x.example/\nnext", false},
      {"", false},
      {"-https://x.example", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsWebLink(c.url), c.web) << c.url;
}

TEST(LinkOpener, RefusedOrUnsetOpenersOpenNothingAndSaySo) {
  // Shared ownership lets the test go on reading opened after the recorder is installed. The
  // opener it replaces is put back at the end, because the setting outlives this test.
  auto recorder = std::make_shared<engine::services::RecordingLinkOpener>();
  auto previous = engine::services::SetLinkOpener(recorder);
  engine::LogCapture log;
  EXPECT_FALSE(engine::services::OpenLink("market://details?id=com.x"));
  // The refusal comes before the opener is called, so the recorder stays empty.
  EXPECT_TRUE(recorder->opened.empty());
  EXPECT_EQ(log.CountContaining("market://details?id=com.x"), 1);
  EXPECT_TRUE(engine::services::OpenLink("https://social.example/maker"));
  EXPECT_EQ(recorder->opened, std::vector<std::string>{"https://social.example/maker"});

  engine::services::SetLinkOpener(nullptr);
  EXPECT_FALSE(engine::services::OpenLink("https://social.example/maker"));
  EXPECT_EQ(log.CountContaining("no link opener"), 1);
  engine::services::SetLinkOpener(previous);
}

TEST(LinkOpener, TheDesktopOpenerGetsTheLinkAsItsOneArgumentWithoutAShell) {
  test::TempDir dir;
  std::filesystem::path args = dir.path() / "args.txt";
  std::filesystem::path program = dir.path() / "fake-opener";
  {
    std::ofstream script(program);
    // The argument count goes on the first line and the first argument on the second. The script
    // writes a .part file and then renames it, so args.txt is complete as soon as it exists.
    script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" << args.string() << ".part'\nmv '"
           << args.string() << ".part' '" << args.string() << "'\n";
  }
  ::chmod(program.c_str(), 0755);
  std::filesystem::path marker = dir.path() / "pwned";
  // Run through a shell, either the part after the semicolon or the substitution would create the
  // marker file.
  std::string url =
      "https://x.example/a;touch${IFS}" + marker.string() + "&b=$(touch " + marker.string() + ")";
  engine::services::DesktopLinkOpener opener(program.string());
  ASSERT_TRUE(opener.Open(url));
  // Open may return before the program has finished, so its output is polled for up to 500 * 10 ms
  // = 5 s.
  for (int i = 0; i < 500 && !std::filesystem::exists(args); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::ifstream in(args);
  std::string count, got;
  std::getline(in, count);
  std::getline(in, got);
  EXPECT_EQ(count, "1");
  EXPECT_EQ(got, url);
  EXPECT_FALSE(std::filesystem::exists(marker));

  engine::LogCapture log;
  engine::services::DesktopLinkOpener missing((dir.path() / "no-such-program").string());
  EXPECT_FALSE(missing.Open("https://x.example"));
  EXPECT_EQ(log.CountContaining("Could not start the link opener"), 1);
}

}  // namespace
