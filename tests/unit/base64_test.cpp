#include "auth/base64.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "sandbox.h"

namespace ostrel {
namespace {

// What a shell pipeline prints for the bytes of a file.
std::string OutputOf(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe)
    return out;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    out.append(buffer, n);
  pclose(pipe);
  return out;
}

TEST(Base64Test, EveryByteValueInEveryPositionMatchesCoreutils) {
  test::Sandbox sandbox;
  std::string all;
  for (int b = 0; b < 256; ++b)
    all += static_cast<char>(b);
  // Starting at 0, 1 and 2 puts every byte at each of the three places of a group, and the
  // lengths 256, 255 and 254 end with both kinds of padding and with none.
  for (std::size_t start : {0u, 1u, 2u}) {
    SCOPED_TRACE("from byte " + std::to_string(start));
    const std::string bytes = all.substr(start);
    sandbox.WriteFile("bytes", bytes);
    EXPECT_EQ(Base64EncodeBytes(bytes), OutputOf("base64 -w0 " + sandbox.Path("bytes")));
  }
  EXPECT_EQ(Base64EncodeBytes(""), "");
}

TEST(Base64Test, TextGoesOutInTheServiceCodePage) {
  test::Sandbox sandbox;
  const std::string text = "Логин:пароль №1 €";
  sandbox.WriteFile("text", text);
  const std::string reference =
      OutputOf("iconv -f UTF-8 -t WINDOWS-1251 " + sandbox.Path("text") + " | base64 -w0");
  ASSERT_FALSE(reference.empty());
  EXPECT_EQ(Base64Encode(text, "windows-1251"), reference);
  // A character that windows-1251 cannot hold goes out as "?".
  EXPECT_EQ(Base64Encode("a\xe4\xb8\x80z", "windows-1251"), Base64EncodeBytes("a?z"));
}

}  // namespace
}  // namespace ostrel
