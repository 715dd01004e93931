/*
 * Checks which addresses the page may load, against real files and links in a sandbox. The fixture
 * lays out a design folder and an upload folder, with neighbours that must stay out of reach. Each
 * address then goes through the resolver, and its answer is flattened to one text that a table can
 * compare. The last test pins the exact addresses that the table and the page rely on.
 */
#include "loop/page_address.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "sandbox.h"

namespace ostrel {
namespace {

class PageAddressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sandbox.WriteFile("app/Design/content.htm", "<html>");
    sandbox.WriteFile("app/Design/images/logo.svg", "<svg/>");
    sandbox.WriteFile("app/Design/page.js", "");
    sandbox.WriteFile("app/secret.txt", "secret");
    sandbox.WriteFile("data/Upload/1_0.txt", "/photos/a.jpg");
    sandbox.WriteFile("data/Upload/1_0.txt.bmp", "BM");
    sandbox.WriteFile("data/Upload/sub/2_0.txt.bmp", "BM");
    sandbox.WriteFile("outside.bmp", "BM");
    // A relative target is resolved from the folder of the link itself: "../secret.txt" in
    // app/Design leads to app/secret.txt, one level above the served folder.
    Link("../secret.txt", "app/Design/out.css");
    Link(sandbox.Path("outside.bmp"), "data/Upload/out.bmp");
    Link("1_0.txt", "data/Upload/queue.bmp");
    Link("1_0.txt.bmp", "data/Upload/alias.bmp");
    Link("sub/2_0.txt.bmp", "data/Upload/deep.bmp");
    Link("images/logo.svg", "app/Design/inside.svg");
  }
  // The target is stored in the link as given, and only the name is placed under the sandbox. The
  // folder of the link must exist already, so the files are written first.
  void Link(const std::string& target, const std::string& name) {
    ASSERT_EQ(symlink(target.c_str(), sandbox.Path(name).c_str()), 0) << name;
  }
  // Gives nullopt for a refused address, "document" for the page itself, and otherwise the path
  // and MIME type with a space between them.
  std::optional<std::string> Served(const std::string& uri) {
    const auto resource = ResolvePageUri(folders, uri);
    if (!resource)
      return std::nullopt;
    return resource->document ? "document" : resource->path + " " + resource->mimeType;
  }

  test::Sandbox sandbox;
  // Must stay below the sandbox: members are initialised in the order of declaration, and these
  // paths are built from it.
  PageFolders folders{sandbox.Path("app/Design"), sandbox.Path("data/Upload")};
};

TEST_F(PageAddressTest, AnswersOnlyForTheDesignFolderAndThePreviews) {
  // Served paths come back with their links resolved, as inside.svg shows by answering with
  // images/logo.svg. The expected root has to be canonical too, or a temporary folder reached
  // through a link would fail every comparison of paths.
  const std::string real = std::filesystem::canonical(sandbox.path()).string();
  const struct {
    std::string uri;
    std::optional<std::string> served;
  } cases[] = {
      {PageDocumentUri(), "document"},
      {"ostrel://app/Design/", "document"},
      {"ostrel://app/Design/page.js", real + "/app/Design/page.js text/javascript"},
      {"ostrel://app/Design/images/logo.svg?v=1#x",
       real + "/app/Design/images/logo.svg image/svg+xml"},
      {"ostrel://app/Design/inside.svg", real + "/app/Design/images/logo.svg image/svg+xml"},
      {PreviewUri("1_0.txt"), real + "/data/Upload/1_0.txt.bmp image/bmp"},
      {"ostrel://app/Upload/alias.bmp", real + "/data/Upload/1_0.txt.bmp image/bmp"},
      // Steps out of the folders, plain or encoded.
      {"ostrel://app/Design/../secret.txt", std::nullopt},
      {"ostrel://app/Design/%2e%2e/secret.txt", std::nullopt},
      {"ostrel://app/Design/images/..%2F..%2Fsecret.txt", std::nullopt},
      {"ostrel://app/Design/./page.js", std::nullopt},
      {"ostrel://app/Design//page.js", std::nullopt},
      {"ostrel://app/Upload/../Design/page.js", std::nullopt},
      // Links that lead out, or to anything but a preview.
      {"ostrel://app/Design/out.css", std::nullopt},
      {"ostrel://app/Upload/out.bmp", std::nullopt},
      {"ostrel://app/Upload/queue.bmp", std::nullopt},
      {"ostrel://app/Upload/deep.bmp", std::nullopt},
      // The queue files, sub-folders, folders and missing files.
      {"ostrel://app/Upload/1_0.txt", std::nullopt},
      {"ostrel://app/Upload/sub/2_0.txt.bmp", std::nullopt},
      {"ostrel://app/Design/images", std::nullopt},
      {"ostrel://app/Design/missing.js", std::nullopt},
      {"ostrel://app/Upload/", std::nullopt},
      // Anything that is not our address.
      {"ostrel://app/secret.txt", std::nullopt},
      {"ostrel://other/Design/page.js", std::nullopt},
      {"ostrel://user@app/Design/page.js", std::nullopt},
      {"ostrel://app:80/Design/page.js", std::nullopt},
      {"file://" + real + "/app/Design/page.js", std::nullopt},
      {"http://app/Design/page.js", std::nullopt},
      {"ostrel:Design/page.js", std::nullopt},
      {"ostrel://app/Design/page.js%00.bmp", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Served(c.uri), c.served) << c.uri;
}

TEST_F(PageAddressTest, NamesThePagePlacesInItsOwnScheme) {
  EXPECT_EQ(PageDocumentUri(), "ostrel://app/Design/");
  EXPECT_EQ(AppPathUri(), "ostrel://app");
  EXPECT_EQ(PreviewUri("1213012345_0.txt"), "ostrel://app/Upload/1213012345_0.txt.bmp");
  // Unencoded, the # would start a fragment and the ? a query, and the file name would be cut
  // short there.
  EXPECT_EQ(PreviewUri("a b#?"), "ostrel://app/Upload/a%20b%23%3F.bmp");
}

}  // namespace
}  // namespace ostrel
