// The AppStream metadata as a software centre reads it: the screenshots it lists are the docs/screenshots
// set, each with a caption and the size the picture really has, one of them the default; and the file
// passes appstreamcli's own check where that tool is installed.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// Constants in one source file are initialised from top to bottom, so kSource has to stay above
// the two paths built from it.
const fs::path kSource = MUDLARK_SOURCE_DIR;
const fs::path kMetainfo = kSource / "packaging" / "example.mudlark.Mudlark.metainfo.xml";
const fs::path kShots = kSource / "docs" / "screenshots";

// Binary mode keeps PNG bytes unchanged. A file that can't be opened gives an empty string, which
// ends up as no screenshots in one caller and a size of 0 x 0 in the other.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Listed {
  bool isDefault = false;
  std::string caption;
  std::string url;
  int width = 0, height = 0;
};

std::vector<Listed> ListedScreenshots(const std::string& xml) {
  std::vector<Listed> out;
  // Group 1 takes part only when the default attribute is present, which is how isDefault is set.
  // [\s\S] crosses line breaks, and the lazy *? stops at the nearest closing tag so that two
  // screenshots don't merge into one.
  const std::regex shot(R"(<screenshot( type="default")?>([\s\S]*?)</screenshot>)");
  const std::regex caption(R"(<caption>([^<]*)</caption>)");
  // The pattern contains )" itself, which would end a plain raw string, hence the "re" delimiter.
  // The attributes match only in this order.
  const std::regex image(R"re(<image type="source" width="(\d+)" height="(\d+)">([^<]*)</image>)re");
  for (std::sregex_iterator it(xml.begin(), xml.end(), shot), end; it != end; ++it) {
    Listed l;
    l.isDefault = (*it)[1].matched;
    const std::string body = (*it)[2];
    std::smatch m;
    // Without a match the fields keep their defaults, and the test then fails on the empty caption
    // or url.
    if (std::regex_search(body, m, caption)) l.caption = m[1];
    if (std::regex_search(body, m, image)) {
      l.width = std::stoi(m[1]);
      l.height = std::stoi(m[2]);
      l.url = m[3];
    }
    out.push_back(l);
  }
  return out;
}

// Width and height from a PNG's header; zero when the file is not a PNG.
std::pair<int, int> PngSize(const fs::path& path) {
  // 24 bytes reach just past the size: 8 of signature, 4 of chunk length, 4 of chunk type, then
  // width at 16 and height at 20.
  const std::string bytes = ReadAll(path).substr(0, 24);
  if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {0, 0};
  auto be32 = [&bytes](size_t at) {
    // The casts stop bytes of 0x80 and above from sign-extending. Bytes 00 00 05 00 give 5 << 8 =
    // 1280.
    return (static_cast<unsigned char>(bytes[at]) << 24) | (static_cast<unsigned char>(bytes[at + 1]) << 16) |
           (static_cast<unsigned char>(bytes[at + 2]) << 8) | static_cast<unsigned char>(bytes[at + 3]);
  };
  return {static_cast<int>(be32(16)), static_cast<int>(be32(20))};
}

TEST(Metainfo, ListsEveryScreenshotOfTheDocsOnceWithACaptionAndItsTrueSize) {
  const std::vector<Listed> listed = ListedScreenshots(ReadAll(kMetainfo));
  ASSERT_FALSE(listed.empty()) << "the metainfo lists no screenshots";
  std::map<std::string, int> timesListed;
  int defaults = 0;
  for (const Listed& l : listed) {
    defaults += l.isDefault ? 1 : 0;
    EXPECT_GE(l.caption.size(), 10u) << l.url << ": a caption tells a shopper what they see";
    ASSERT_EQ(l.url.rfind("https://", 0), 0u) << l.url << ": software centres fetch screenshots over https";
    const std::string file = l.url.substr(l.url.find_last_of('/') + 1);
    ++timesListed[file];
    ASSERT_TRUE(fs::exists(kShots / file)) << file << " is not in docs/screenshots";
    const auto [w, h] = PngSize(kShots / file);
    EXPECT_EQ(l.width, w) << file;
    EXPECT_EQ(l.height, h) << file;
  }
  EXPECT_EQ(defaults, 1) << "one screenshot is the one a software centre shows first";
  for (const auto& entry : fs::directory_iterator(kShots)) {
    if (entry.path().extension() != ".png") continue;
    const std::string file = entry.path().filename().string();
    // operator[] adds a zero for a picture that was never listed, so both 0 and 2 fail here.
    EXPECT_EQ(timesListed[file], 1) << file << " should be listed once";
  }
}

TEST(Metainfo, PassesAppstreamcliWhereItIsInstalled) {
  // The shell returns non-zero when the tool isn't found.
  if (std::system("command -v appstreamcli >/dev/null 2>&1") != 0) GTEST_SKIP() << "appstreamcli is not installed";
  const std::string command = "appstreamcli validate --no-net '" + kMetainfo.string() + "' >/dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

}  // namespace
