/*
 * Checks the XML descriptor written for an image: its exact bytes, its name and folder, and the
 * error when the folder cannot be made. The fixture points TMPDIR into a sandbox,
 * MakeDescriptorFile writes there, and the tests read the result back. TMPDIR belongs to the whole
 * process, so the old value is put back after each test.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/files/file_error.h"
#include "platform/files/temp_file.h"
#include "sandbox.h"
#include "upload/descriptor.h"

namespace ostrel::test {
namespace {

// Points TMPDIR at a sandbox folder for the test's lifetime.
class DescriptorFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // Copied into a string because the setenv below may invalidate the pointer that getenv
    // returned.
    if (const char* old = getenv("TMPDIR"))
      oldTmp_ = old;
    setenv("TMPDIR", sandbox.path().c_str(), 1);
  }
  void TearDown() override {
    // An empty copy stands for a variable that was unset or empty; both end up unset.
    if (oldTmp_.empty()) {
      unsetenv("TMPDIR");
    } else {
      setenv("TMPDIR", oldTmp_.c_str(), 1);
    }
  }
  std::size_t FilesInTemp() const {
    std::size_t count = 0;
    // directory_iterator throws on a missing folder, so one that does not exist yet counts as
    // holding no files.
    if (!std::filesystem::exists(OwnTempFolder()))
      return 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(OwnTempFolder())) {
      ++count;
    }
    return count;
  }

  Sandbox sandbox;
  std::string oldTmp_;
};

// Pastes the values in as they are, so the caller passes the name already escaped and in
// Windows-1251 bytes.
std::string Expected(const std::string& forName, const std::string& name, const std::string& size) {
  return "<?xml version=\"1.0\" encoding=\"windows-1251\" ?>\r\n"
         "<DESCRIPTOR for=\"" +
         forName +
         "\">\r\n"
         "\t<CLIENT id=\"778\" />\r\n"
         "\t<ALBUM id=\"5512\" />\r\n"
         "\t<FILE name=\"" +
         name + "\" size=\"" + size +
         "\" checksum=\"\" >\r\n"
         "\t\t<TITLE>\r\n"
         "\t\t</TITLE>\r\n"
         "\t</FILE>\r\n"
         "</DESCRIPTOR>\r\n";
}

TEST_F(DescriptorFile, WritesTheNineLinesByteForByteInWindows1251) {
  struct Case {
    std::string imagePath;
    std::uint64_t size;
    std::string expectedName;  // as bytes in the file
    std::string expectedSize;
  };
  // Each Cyrillic letter becomes one byte, markup characters become entities, and a character
  // outside the code page becomes "?", so 日本 gives two. The size 5000000000 does not fit in 32
  // bits.
  const Case cases[] = {
      {"C:\\Photos\\IMG_0001.JPG", 1048576, "C:\\Photos\\IMG_0001.JPG", "1048576"},
      {"/home/ann/Фото/день.jpg", 0, "/home/ann/\xD4\xEE\xF2\xEE/\xE4\xE5\xED\xFC.jpg", "0"},
      {"/big.jpg", 5000000000ull, "/big.jpg", "5000000000"},
      {"/a&b/<c>\"d\".jpg", 7, "/a&amp;b/&lt;c&gt;&quot;d&quot;.jpg", "7"},
      {"/日本.jpg", 1, "/??.jpg", "1"},
  };
  for (const Case& c : cases) {
    const std::string path =
        MakeDescriptorFile("1213012345_3.jpg", c.imagePath, "778", "5512", c.size);
    const std::string name = path.substr(path.rfind('/') + 1);
    EXPECT_EQ(path.substr(0, path.rfind('/')),
              sandbox.path() + "/ostrel-" + std::to_string(getuid()))
        << c.imagePath;
    EXPECT_EQ(name.substr(0, 3), "pic") << name;
    EXPECT_EQ(name.substr(name.size() - 4), ".tmp") << name;
    // ReadFile takes a path relative to the sandbox, so the sandbox prefix and its slash are cut
    // off.
    EXPECT_EQ(sandbox.ReadFile(path.substr(sandbox.path().size() + 1)),
              Expected("1213012345_3.jpg", c.expectedName, c.expectedSize))
        << c.imagePath;
    std::filesystem::remove(path);
  }
}

TEST_F(DescriptorFile, EachDescriptorGetsANewFile) {
  // The arguments are equal on purpose: the file name must be unique without help from them.
  const std::string first = MakeDescriptorFile("1_0.jpg", "/a.jpg", "1", "2", 3);
  const std::string second = MakeDescriptorFile("1_0.jpg", "/a.jpg", "1", "2", 3);
  EXPECT_NE(first, second);
  EXPECT_EQ(FilesInTemp(), 2u);
}

TEST_F(DescriptorFile, AMissingTemporaryFolderIsAFileError) {
  setenv("TMPDIR", sandbox.Path("missing").c_str(), 1);
  try {
    MakeDescriptorFile("1_0.jpg", "/a.jpg", "1", "2", 3);
    FAIL() << "no file error";
  } catch (const FileError& error) {
    // The user's folder cannot be made below a missing parent, hence 2. The path still shows the
    // XXXXXX template, since no file was created to fill it in.
    EXPECT_EQ(error.number(), 2);
    EXPECT_EQ(error.path(),
              sandbox.Path("missing") + "/ostrel-" + std::to_string(getuid()) + "/picXXXXXX.tmp");
  }
  EXPECT_EQ(FilesInTemp(), 0u);
}

}  // namespace
}  // namespace ostrel::test
