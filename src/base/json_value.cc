#include "base/json_value.h"

namespace logtally {

bool JsonValue::GetInteger(int64_t* value) const {
  if (kind_ != Kind::kNumber || !integral_) return false;
  *value = integer_;
  return true;
}

const JsonValue* JsonValue::Find(std::string_view name) const {
  for (size_t i = members_.size(); i-- > 0;)
    if (members_[i].first == name) return &members_[i].second;
  return nullptr;
}

class JsonParser {
 public:
  explicit JsonParser(std::string_view text) : text_(text) {}

  bool Parse(JsonValue* value, std::string* error) {
    if (text_.size() > kJsonMaxBytes) return Fail("longer than " + std::to_string(kJsonMaxBytes) + " bytes", error);
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") at_ = 3;
    SkipBlanks();
    if (!Value(value, 0)) return Fail(error);
    SkipBlanks();
    if (at_ != text_.size()) {
      why_ = "text after the value";
      return Fail(error);
    }
    return true;
  }

 private:
  bool Fail(std::string* error) { return Fail(why_, error); }
  bool Fail(const std::string& why, std::string* error) {
    size_t line = 1;
    for (size_t i = 0; i < at_ && i < text_.size(); ++i) line += text_[i] == '\n';
    *error = why + " at line " + std::to_string(line);
    return false;
  }
  bool Wrong(const char* why) {
    why_ = why;
    return false;
  }
  void SkipBlanks() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
      ++at_;
  }
  bool Word(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return Wrong("not a JSON value");
    at_ += word.size();
    return true;
  }

  bool Value(JsonValue* value, int depth) {
    if (at_ >= text_.size()) return Wrong("the text ends before a value");
    char c = text_[at_];
    switch (c) {
      case 'n': value->kind_ = JsonValue::Kind::kNull; return Word("null");
      case 't': value->kind_ = JsonValue::Kind::kBool; value->boolean_ = true; return Word("true");
      case 'f': value->kind_ = JsonValue::Kind::kBool; value->boolean_ = false; return Word("false");
      case '"': value->kind_ = JsonValue::Kind::kString; return String(&value->text_);
      case '[': return Array(value, depth + 1);
      case '{': return Object(value, depth + 1);
      default:
        if (c == '-' || (c >= '0' && c <= '9')) return Number(value);
        return Wrong("not a JSON value");
    }
  }

  bool Array(JsonValue* value, int depth) {
    if (depth > kJsonMaxDepth) return Wrong("nested too deep");
    value->kind_ = JsonValue::Kind::kArray;
    ++at_;
    SkipBlanks();
    if (at_ < text_.size() && text_[at_] == ']') {
      ++at_;
      return true;
    }
    for (;;) {
      SkipBlanks();
      value->elements_.emplace_back();
      if (!Value(&value->elements_.back(), depth)) return false;
      SkipBlanks();
      if (at_ >= text_.size()) return Wrong("the text ends inside an array");
      if (text_[at_] == ']') {
        ++at_;
        return true;
      }
      if (text_[at_] != ',') return Wrong("neither ',' nor ']' after an array's element");
      ++at_;
    }
  }

  bool Object(JsonValue* value, int depth) {
    if (depth > kJsonMaxDepth) return Wrong("nested too deep");
    value->kind_ = JsonValue::Kind::kObject;
    value->members_.reserve(10);  // a day file's objects have at most 9 members
    ++at_;
    SkipBlanks();
    if (at_ < text_.size() && text_[at_] == '}') {
      ++at_;
      return true;
    }
    for (;;) {
      SkipBlanks();
      if (at_ >= text_.size() || text_[at_] != '"') return Wrong("no member name in an object");
      value->members_.emplace_back();
      auto& member = value->members_.back();
      if (!String(&member.first)) return false;
      SkipBlanks();
      if (at_ >= text_.size() || text_[at_] != ':') return Wrong("no ':' after a member name");
      ++at_;
      SkipBlanks();
      if (!Value(&member.second, depth)) return false;
      SkipBlanks();
      if (at_ >= text_.size()) return Wrong("the text ends inside an object");
      if (text_[at_] == '}') {
        ++at_;
        return true;
      }
      if (text_[at_] != ',') return Wrong("neither ',' nor '}' after an object's member");
      ++at_;
    }
  }

  bool Digits() {
    size_t start = at_;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
    return at_ > start;
  }

  bool Number(JsonValue* value) {
    value->kind_ = JsonValue::Kind::kNumber;
    bool negative = text_[at_] == '-';
    if (negative) ++at_;
    size_t int_start = at_;
    if (!Digits()) return Wrong("a number without digits");
    if (text_[int_start] == '0' && at_ - int_start > 1) return Wrong("a number with a leading zero");
    bool integral = true;
    if (at_ < text_.size() && text_[at_] == '.') {
      ++at_;
      if (!Digits()) return Wrong("a number without digits after its '.'");
      integral = false;
    }
    if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
      ++at_;
      if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
      if (!Digits()) return Wrong("a number without digits in its exponent");
      integral = false;
    }
    if (!integral) return true;
    // The digits as a 64-bit integer, or not integral when they do not fit.
    uint64_t magnitude = 0;
    const uint64_t limit = negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
    for (size_t i = int_start; i < at_; ++i) {
      uint64_t digit = uint64_t(text_[i] - '0');
      if (magnitude > (limit - digit) / 10) return true;
      magnitude = magnitude * 10 + digit;
    }
    value->integral_ = true;
    value->integer_ = negative ? int64_t(0 - magnitude) : int64_t(magnitude);
    return true;
  }

  static void AppendCode(uint32_t code, std::string* out) {
    if (code < 0x80) {
      out->push_back(char(code));
    } else if (code < 0x800) {
      out->push_back(char(0xC0 | (code >> 6)));
      out->push_back(char(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      out->push_back(char(0xE0 | (code >> 12)));
      out->push_back(char(0x80 | ((code >> 6) & 0x3F)));
      out->push_back(char(0x80 | (code & 0x3F)));
    } else {
      out->push_back(char(0xF0 | (code >> 18)));
      out->push_back(char(0x80 | ((code >> 12) & 0x3F)));
      out->push_back(char(0x80 | ((code >> 6) & 0x3F)));
      out->push_back(char(0x80 | (code & 0x3F)));
    }
  }

  bool Hex4(uint32_t* code) {
    if (text_.size() - at_ < 4) return Wrong("a \\u escape without four hex digits");
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      char c = text_[at_++];
      v <<= 4;
      if (c >= '0' && c <= '9') v |= uint32_t(c - '0');
      else if (c >= 'a' && c <= 'f') v |= uint32_t(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') v |= uint32_t(c - 'A' + 10);
      else return Wrong("a \\u escape without four hex digits");
    }
    *code = v;
    return true;
  }

  // One UTF-8 sequence from at_ on, checked (no overlong forms, no
  // surrogates, nothing above U+10FFFF), appended as it stands.
  bool Utf8(std::string* out) {
    unsigned char lead = static_cast<unsigned char>(text_[at_]);
    size_t length;
    uint32_t code, least;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2, code = lead & 0x1F, least = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, code = lead & 0x0F, least = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, code = lead & 0x07, least = 0x10000;
    else return Wrong("a string that is not UTF-8");
    if (text_.size() - at_ < length) return Wrong("a string that is not UTF-8");
    for (size_t i = 1; i < length; ++i) {
      unsigned char next = static_cast<unsigned char>(text_[at_ + i]);
      if ((next & 0xC0) != 0x80) return Wrong("a string that is not UTF-8");
      code = (code << 6) | (next & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
      return Wrong("a string that is not UTF-8");
    out->append(text_.substr(at_, length));
    at_ += length;
    return true;
  }

  bool String(std::string* out) {
    ++at_;
    for (;;) {
      if (at_ >= text_.size()) return Wrong("the text ends inside a string");
      char c = text_[at_];
      if (c == '"') {
        ++at_;
        return true;
      }
      if (static_cast<unsigned char>(c) < 0x20) return Wrong("a control character inside a string");
      if (static_cast<unsigned char>(c) >= 0x80) {
        if (!Utf8(out)) return false;
        continue;
      }
      if (c != '\\') {
        // The run of plain characters up to the next quote, escape or
        // character that needs a look of its own, at once.
        size_t end = at_ + 1;
        while (end < text_.size()) {
          unsigned char next = static_cast<unsigned char>(text_[end]);
          if (next == '"' || next == '\\' || next < 0x20 || next >= 0x80) break;
          ++end;
        }
        out->append(text_.substr(at_, end - at_));
        at_ = end;
        continue;
      }
      ++at_;
      if (at_ >= text_.size()) return Wrong("the text ends inside a string");
      char e = text_[at_++];
      switch (e) {
        case '"': out->push_back('"'); break;
        case '\\': out->push_back('\\'); break;
        case '/': out->push_back('/'); break;
        case 'b': out->push_back('\b'); break;
        case 'f': out->push_back('\f'); break;
        case 'n': out->push_back('\n'); break;
        case 'r': out->push_back('\r'); break;
        case 't': out->push_back('\t'); break;
        case 'u': {
          uint32_t code;
          if (!Hex4(&code)) return false;
          if (code >= 0xDC00 && code <= 0xDFFF) return Wrong("a lone surrogate in a \\u escape");
          if (code >= 0xD800 && code <= 0xDBFF) {
            uint32_t low;
            if (text_.substr(at_, 2) != "\\u") return Wrong("a lone surrogate in a \\u escape");
            at_ += 2;
            if (!Hex4(&low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) return Wrong("a lone surrogate in a \\u escape");
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          }
          AppendCode(code, out);
          break;
        }
        default: return Wrong("an unknown escape in a string");
      }
    }
  }

  std::string_view text_;
  size_t at_ = 0;
  std::string why_;
};

bool ParseJson(std::string_view text, JsonValue* value, std::string* error) {
  *value = JsonValue();
  JsonParser parser(text);
  return parser.Parse(value, error);
}

}  // namespace logtally
