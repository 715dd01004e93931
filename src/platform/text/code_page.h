#pragma once

#include <iconv.h>

#include <optional>
#include <string>
#include <string_view>

namespace ostrel {

// One direction of a character set conversion through iconv. What the target cannot hold,
// and what is not valid in the source, comes out as "?".
class CharsetConverter {
 public:
  // ok() is false when iconv does not know a name; then Convert copies its input unchanged.
  CharsetConverter(const std::string& to, const std::string& from);
  ~CharsetConverter();
  CharsetConverter(const CharsetConverter&) = delete;
  CharsetConverter& operator=(const CharsetConverter&) = delete;

  bool ok() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

  // Appends the converted `input` to `out`. An incomplete sequence at its end is kept for the
  // next call, unless `last` says no more input follows; then it becomes "?".
  void Convert(std::string_view input, std::string& out, bool last);

 private:
  std::size_t InvalidSequenceLength(std::string_view rest) const;

  iconv_t handle_;
  std::size_t unit_ = 1;  // code unit of the source: 2 for UTF-16
  bool fromUtf8_ = false;
  std::string pending_;
};

// The iconv name of a code page given as a name ("windows-1251") or a number ("1251").
std::string CharsetName(const std::string& codePage);

// UTF-8 text in a code page, "?" for every character the code page cannot hold; none when the
// code page is unknown.
std::optional<std::string> ToCodePage(std::string_view utf8, const std::string& codePage);
// Bytes in a code page as UTF-8; none when the code page is unknown.
std::optional<std::string> FromCodePage(std::string_view bytes, const std::string& codePage);

// The character set of the user's locale (from the environment, whether or not the program
// has set its locale), for example "UTF-8" or "CP1251".
std::string LocaleCharset();

// True for names of UTF-8 and of plain ASCII, whose bytes we read as they are.
bool IsUtf8Compatible(const std::string& charset);

}  // namespace ostrel
