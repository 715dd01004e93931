/*
 * Converts text between character sets with iconv, putting "?" where a character cannot be carried
 * over. CharsetConverter works on a stream of chunks and holds back a sequence split between two
 * of them; the whole-text functions make a converter for one call and finish it at once. Code page
 * numbers are first turned into iconv names. The locale helpers tell which set the user's
 * environment asks for and whether its bytes can be read as UTF-8.
 */
#include "platform/text/code_page.h"

#include "platform/text/ascii.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cerrno>

namespace ostrel {

namespace {

// Length of the valid UTF-8 sequence at the start of `text`, or 0.
std::size_t Utf8SequenceLength(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  char32_t minimum = 0;
  char32_t value = 0;
  if (lead < 0x80)
    return 1;
  // C0 and C1 are left out because they could only begin overlong forms. For D0 96 the lead gives
  // 0x10, and the next byte makes it 0x10 << 6 | 0x16 = 0x416.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, minimum = 0x80, value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, minimum = 0x800, value = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, minimum = 0x10000, value = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() < length)
    return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80)
      return 0;
    value = (value << 6) | (byte(i) & 0x3F);
  }
  const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
  // The minimum rejects overlong forms: E0 80 80 decodes to 0, below 0x800.
  return value < minimum || value > 0x10FFFF || surrogate ? 0 : length;
}

}  // namespace

CharsetConverter::CharsetConverter(const std::string& to, const std::string& from)
    : handle_(iconv_open(to.c_str(), from.c_str())) {
  const std::string source = LowerAscii(from);
  // Skipping by whole units keeps two-byte text aligned after a bad sequence.
  unit_ = source.rfind("utf-16", 0) == 0 || source.rfind("ucs-2", 0) == 0 ? 2 : 1;
  fromUtf8_ = source == "utf-8" || source == "utf8";
}

CharsetConverter::~CharsetConverter() {
  if (ok())
    iconv_close(handle_);
}

std::size_t CharsetConverter::InvalidSequenceLength(std::string_view rest) const {
  // A four-byte emoji that the target lacks thus becomes one "?", not four.
  if (fromUtf8_) {
    // A valid character the target lacks is skipped whole; a bad byte alone.
    const std::size_t length = Utf8SequenceLength(rest);
    return length ? length : 1;
  }
  return std::min(unit_, rest.size());
}

void CharsetConverter::Convert(std::string_view input, std::string& out, bool last) {
  if (!ok()) {
    out.append(pending_).append(input);
    pending_.clear();
    return;
  }
  std::string source = std::move(pending_);
  // A moved-from string has no specified content, so it is emptied explicitly.
  pending_.clear();
  source.append(input);

  char* in = source.data();
  std::size_t inLeft = source.size();
  char buffer[4096];
  while (inLeft > 0) {
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    const std::size_t result = iconv(handle_, &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
    if (result != static_cast<std::size_t>(-1))
      continue;
    // The buffer is full but already appended, and iconv has advanced `in`, so the loop just goes
    // on.
    if (errno == E2BIG)
      continue;
    // If a chunk ends in D0 and the next starts with 96, the D0 waits here and both are converted
    // together.
    if (errno == EINVAL && !last) {
      pending_.assign(in, inLeft);
      break;
    }
    // EILSEQ, or an incomplete sequence at the very end.
    const std::size_t skip = errno == EINVAL ? inLeft : InvalidSequenceLength({in, inLeft});
    out += '?';
    in += skip;
    inLeft -= skip;
  }
  if (last) {
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    // A call without input returns iconv to its initial state and writes any closing shift
    // sequence a stateful target needs.
    iconv(handle_, nullptr, nullptr, &outPtr, &outLeft);
    out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
  }
}

std::string CharsetName(const std::string& codePage) {
  // all_of is true for an empty string, so emptiness is tested apart; "1251" becomes "CP1251".
  const bool number =
      !codePage.empty() && std::all_of(codePage.begin(), codePage.end(),
                                       [](unsigned char c) { return std::isdigit(c); });
  return number ? "CP" + codePage : codePage;
}

namespace {

std::optional<std::string> ConvertWhole(std::string_view text, const std::string& to,
                                        const std::string& from) {
  CharsetConverter converter(to, from);
  if (!converter.ok())
    return std::nullopt;
  std::string out;
  // Only a first guess: a Cyrillic byte of windows-1251 takes two bytes in UTF-8.
  out.reserve(text.size() * 2);
  converter.Convert(text, out, true);
  return out;
}

}  // namespace

std::optional<std::string> ToCodePage(std::string_view utf8, const std::string& codePage) {
  return ConvertWhole(utf8, CharsetName(codePage), "UTF-8");
}

std::optional<std::string> FromCodePage(std::string_view bytes, const std::string& codePage) {
  return ConvertWhole(bytes, "UTF-8", CharsetName(codePage));
}

std::string LocaleCharset() {
  locale_t user = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (user == static_cast<locale_t>(0))
    return "ANSI_X3.4-1968";
  // Copied before freelocale, which may invalidate the returned text.
  std::string charset = nl_langinfo_l(CODESET, user);
  freelocale(user);
  return charset;
}

bool IsUtf8Compatible(const std::string& charset) {
  const std::string name = LowerAscii(charset);
  return name == "utf-8" || name == "utf8" || name == "ansi_x3.4-1968" || name == "ascii" ||
         name == "us-ascii";
}

}  // namespace ostrel
