/*
 * Checks the natural name order by itself and then the folder listing that presents its entries in
 * that order, using real files in a temporary folder.
 */
#include "platform/files/directory_listing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "sandbox.h"

namespace ostrel {
namespace {

TEST(NaturalLess, ComparesDigitRunsByValue) {
  struct Row {
    const char* before;
    const char* after;
  };
  const Row rows[] = {
      {"img_2.jpg", "img_10.jpg"},
      {"IMG_1.JPG", "img_2.jpg"},  // letter case does not decide the order
      {"a.jpg", "b.jpg"},
      {"1213012345_9.txt", "1213012345_10.txt"},
      {"999_0.txt", "1000_0.txt"},
      {"img_01.jpg", "img_1.jpg"},  // equal by value: byte order decides
      {"img.jpg", "img_1.jpg"},
      {"photo 2", "photo 10"},
      {"Ёлка.jpg", "Яблоко.jpg"},
  };
  for (const Row& row : rows) {
    EXPECT_TRUE(NaturalLess(row.before, row.after)) << row.before << " < " << row.after;
    // Asking both ways round proves a strict order: a comparison that returned true for both would
    // break a sort.
    EXPECT_FALSE(NaturalLess(row.after, row.before)) << row.after << " < " << row.before;
  }
  EXPECT_FALSE(NaturalLess("same", "same"));
}

TEST(ListDirectory, GivesMatchingEntriesInNaturalOrderWithTheirKind) {
  test::Sandbox sandbox;
  for (const char* name :
       {"img_10.jpg", "img_2.jpg", "IMG_1.JPG", "a.jpeg", "notes.txt", "photo.jpg.txt"}) {
    // The names are created out of order, and "a.jpeg" and "photo.jpg.txt" test that the suffix
    // must match in full and at the end.
    sandbox.WriteFile(name, "x");
  }
  sandbox.WriteFile("sub/b.jpg", "x");
  mkdir(sandbox.Path("folder.jpg").c_str(), 0700);

  const auto jpegs = ListDirectory(sandbox.path(), ".jpg");
  ASSERT_TRUE(jpegs);
  std::vector<std::string> names;
  for (const DirectoryEntry& entry : *jpegs) {
    // The added slash lets one comparison cover order, names and kind together.
    names.push_back(entry.name + (entry.isFolder ? "/" : ""));
  }
  EXPECT_EQ(names,
            (std::vector<std::string>{"folder.jpg/", "IMG_1.JPG", "img_2.jpg", "img_10.jpg"}));

  const auto all = ListDirectory(sandbox.path());
  ASSERT_TRUE(all);
  // Six files plus "sub" and "folder.jpg" make eight. The file inside "sub" is not counted, as the
  // listing does not descend, and neither are "." and "..".
  EXPECT_EQ(all->size(), 8u);
}

TEST(ListDirectory, FailsOnAMissingFolder) {
  test::Sandbox sandbox;
  EXPECT_FALSE(ListDirectory(sandbox.Path("missing")));
  sandbox.WriteFile("file", "x");
  // A path that exists but is a regular file fails as well, instead of giving an empty list.
  EXPECT_FALSE(ListDirectory(sandbox.Path("file")));
}

}  // namespace
}  // namespace ostrel
