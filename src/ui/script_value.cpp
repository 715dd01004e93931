/*
 * Parses JSON text from the page into a ScriptValue tree. A Reader walks the text once with a
 * single position: Value chooses by the first character and calls itself for nested items, while
 * Text and Hex4 handle strings and their escapes. A failure at any level returns none all the way
 * up, so callers get a whole tree or nothing.
 */
#include "ui/script_value.h"

#include <glib.h>

#include <cstdlib>
#include <cstring>

namespace ostrel {

// The pointer leads into this value's own map, so it is good only while this value lives and the
// member stays.
const ScriptValue* ScriptValue::Member(const std::string& name) const {
  if (kind != Kind::Object)
    return nullptr;
  auto it = members.find(name);
  return it == members.end() ? nullptr : &it->second;
}

namespace {

// Deep enough for any answer of ours; it bounds the recursion on hostile text.
constexpr int kMaxDepth = 32;

// Picks one to four bytes by the size of the code. U+20AC takes three: 0xE0 | 2, 0x80 | 2 and 0x80
// | 0x2C, which is E2 82 AC.
void AppendUtf8(std::string& out, unsigned long code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

class Reader {
 public:
  // Keeps a reference, so the text must outlive the reader.
  explicit Reader(const std::string& text) : text_(text) {}

  std::optional<ScriptValue> Document() {
    auto value = Value(0);
    SkipSpace();
    // Text left over after the value is a failure: "1 2" gives none, while trailing spaces are
    // fine.
    if (!value || at_ != text_.size())
      return std::nullopt;
    return value;
  }

 private:
  void SkipSpace() {
    while (at_ < text_.size() && std::strchr(" \t\r\n", text_[at_]))
      ++at_;
  }
  // On a mismatch the spaces are gone but the character stays for the next test.
  bool Take(char c) {
    SkipSpace();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  bool TakeWord(const char* word) {
    const std::size_t length = std::strlen(word);
    if (text_.compare(at_, length, word) != 0)
      return false;
    at_ += length;
    return true;
  }

  std::optional<ScriptValue> Value(int depth) {
    // The outermost value has depth 0, so a number inside 32 arrays is read and one inside 33 is
    // refused.
    if (depth > kMaxDepth)
      return std::nullopt;
    SkipSpace();
    if (at_ >= text_.size())
      return std::nullopt;
    ScriptValue value;
    const char c = text_[at_];
    if (c == '"') {
      auto text = Text();
      if (!text)
        return std::nullopt;
      value.kind = ScriptValue::Kind::String;
      value.text = std::move(*text);
    } else if (c == '[') {
      ++at_;
      value.kind = ScriptValue::Kind::Array;
      // The empty array is tested first because the loop demands an item each time round; that is
      // also why "[1,]" fails.
      if (!Take(']')) {
        do {
          auto item = Value(depth + 1);
          if (!item)
            return std::nullopt;
          value.items.push_back(std::move(*item));
        } while (Take(','));
        if (!Take(']'))
          return std::nullopt;
      }
    } else if (c == '{') {
      ++at_;
      value.kind = ScriptValue::Kind::Object;
      if (!Take('}')) {
        do {
          // Text expects the quote at the current position and skips no spaces itself.
          SkipSpace();
          auto name = Text();
          if (!name || !Take(':'))
            return std::nullopt;
          auto member = Value(depth + 1);
          if (!member)
            return std::nullopt;
          // If a name occurs twice, the later value replaces the earlier one.
          value.members[*name] = std::move(*member);
        } while (Take(','));
        if (!Take('}'))
          return std::nullopt;
      }
    } else if (TakeWord("null")) {
    } else if (TakeWord("true") || TakeWord("false")) {
      value.kind = ScriptValue::Kind::Boolean;
      // c still holds the word's first letter, although TakeWord has moved past it.
      value.boolean = c == 't';
    } else {
      const char* start = text_.c_str() + at_;
      char* end = nullptr;
      value.kind = ScriptValue::Kind::Number;
      value.number = g_ascii_strtod(start, &end);  // not the locale's decimal comma
      // Nothing was consumed, so this is no number and, being the last case, no value at all.
      if (end == start)
        return std::nullopt;
      at_ += static_cast<std::size_t>(end - start);
    }
    return value;
  }

  // Moves on only when all four digits were read; on failure the position is unchanged.
  std::optional<unsigned long> Hex4() {
    if (at_ + 4 > text_.size())
      return std::nullopt;
    const std::string digits = text_.substr(at_, 4);
    char* end = nullptr;
    const unsigned long code = std::strtoul(digits.c_str(), &end, 16);
    if (end != digits.c_str() + 4)
      return std::nullopt;
    at_ += 4;
    return code;
  }

  // Starts at the opening quote and ends just past the closing one. Bytes other than escapes are
  // copied unchanged, so UTF-8 in the text passes through.
  std::optional<std::string> Text() {
    if (at_ >= text_.size() || text_[at_] != '"')
      return std::nullopt;
    ++at_;
    std::string out;
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '"')
        return out;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= text_.size())
        return std::nullopt;
      const char escape = text_[at_++];
      switch (escape) {
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          auto code = Hex4();
          if (!code)
            return std::nullopt;
          // A surrogate pair is one character; a lone half becomes U+FFFD.
          if (*code >= 0xD800 && *code < 0xDC00 && text_.compare(at_, 2, "\\u") == 0) {
            // Remembered in case the next escape is no low half: D83D followed by 0041 gives
            // U+FFFD, and the second escape is then read again as "A".
            const std::size_t back = at_;
            at_ += 2;
            auto low = Hex4();
            // For D83D and DE00 the sum is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            if (low && *low >= 0xDC00 && *low < 0xE000) {
              *code = 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00);
            } else {
              at_ = back;
            }
          }
          if (*code >= 0xD800 && *code < 0xE000)
            *code = 0xFFFD;
          AppendUtf8(out, *code);
          break;
        }
        default:
          out += escape;  // '"', '\\' and '/'
      }
    }
    // The text ended before the closing quote.
    return std::nullopt;
  }

  const std::string& text_;
  std::size_t at_ = 0;
};

}  // namespace

std::optional<ScriptValue> ParseScriptValue(const std::string& json) {
  return Reader(json).Document();
}

}  // namespace ostrel
