#include "activity/day_file_reader.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/cp437.h"

namespace logtally {

namespace {

// The bytes a string may hold as they are: printable ASCII but for the
// quote and the backslash. A text of them alone is its own code page 437
// text, and the string's text is its bytes.
constexpr auto kPlain = [] {
  std::array<bool, 256> plain{};
  for (int c = 0x20; c < 0x7F; ++c) plain[size_t(c)] = c != '"' && c != '\\';
  return plain;
}();
// JSON's blanks.
constexpr auto kBlank = [] {
  std::array<bool, 256> blank{};
  for (char c : {' ', '\t', '\n', '\r'}) blank[uint8_t(c)] = true;
  return blank;
}();

// A cursor over the text. Each reading function takes the blanks before
// its token, reads the token or fails; a failure ends the whole reading,
// so none of them needs to leave the cursor where it was.
class Reader {
 public:
  explicit Reader(std::string_view text) : at_(text.data()), end_(text.data() + text.size()) {}

  bool Day(DaySummary* day) {
    std::string_view text;
    int64_t version = 0;
    return Token('{') && Member("format") && String(&text) && text == kDaySummaryFormat &&
           Next("version") && Integer(kDaySummaryVersion, kDaySummaryVersion, &version) &&
           Next("generator") && String(&text) &&
           Next("date") && String(&text) && ReadIsoDate(text, &day->date) &&
           Next("system_name") && Text(&day->system_name) &&
           Next("callers") && Callers(&day->callers) &&
           Next("outbound") && Mail(&day->outbound) &&
           Next("inbound") && Mail(&day->inbound) &&
           Token('}') && AtEnd();
  }

 private:
  void Blanks() {
    while (at_ < end_ && kBlank[uint8_t(*at_)]) ++at_;
  }
  bool AtEnd() {
    Blanks();
    return at_ == end_;
  }
  // The character `c`, taken when it is next.
  bool Token(char c) {
    if (at_ < end_ && *at_ == c) {  // the common case, with no blank before it
      ++at_;
      return true;
    }
    Blanks();
    if (at_ == end_ || *at_ != c) return false;
    ++at_;
    return true;
  }
  // `"name":`, the name as plain bytes (a name written with escapes is
  // declined).
  bool Member(std::string_view name) {
    Blanks();
    if (size_t(end_ - at_) < name.size() + 2 || at_[0] != '"' ||
        std::memcmp(at_ + 1, name.data(), name.size()) != 0 || at_[name.size() + 1] != '"')
      return false;
    at_ += name.size() + 2;
    return Token(':');
  }
  bool Next(std::string_view name) { return Token(',') && Member(name); }

  // -?(0|[1-9][0-9]*), of at most 19 digits, an int64_t from low to high.
  // What follows is the caller's to check: a fraction or an exponent is
  // no token it takes.
  bool Integer(int64_t low, int64_t high, int64_t* value) {
    Blanks();
    bool negative = at_ < end_ && *at_ == '-';
    if (negative) ++at_;
    const char* digits = at_;
    const char* most = end_ - at_ > 19 ? at_ + 19 : end_;
    uint64_t magnitude = 0;
    while (at_ < most && uint8_t(*at_ - '0') < 10) magnitude = magnitude * 10 + uint8_t(*at_++ - '0');
    if (at_ == digits || (*digits == '0' && at_ - digits > 1) || (at_ < end_ && uint8_t(*at_ - '0') < 10))
      return false;
    if (magnitude > (negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX))) return false;
    int64_t read = negative ? int64_t(0 - magnitude) : int64_t(magnitude);
    if (read < low || read > high) return false;
    *value = read;
    return true;
  }
  bool Count(uint32_t* value) {
    int64_t read;
    if (!Integer(0, UINT32_MAX, &read)) return false;
    *value = uint32_t(read);
    return true;
  }

  // A JSON string's text, UTF-8: a view of the file's bytes when they are
  // all kPlain (then plain_), else decoded into scratch_ (valid until the
  // next string).
  bool String(std::string_view* text) {
    if (!Token('"')) return false;
    const char* start = at_;
    while (at_ < end_ && kPlain[uint8_t(*at_)]) ++at_;
    plain_ = at_ < end_ && *at_ == '"';
    if (plain_) {
      *text = std::string_view(start, size_t(at_++ - start));
      return true;
    }
    scratch_.assign(start, at_);
    while (at_ < end_) {
      uint8_t c = uint8_t(*at_++);
      if (c == '"') {
        *text = scratch_;
        return true;
      }
      if (c < 0x20) return false;
      if (c == '\\') {
        if (!Escape()) return false;
      } else if (c < 0x80) {
        scratch_.push_back(char(c));
      } else if (!Utf8Sequence(c)) {
        return false;
      }
    }
    return false;
  }
  // The rest of a sequence led by `lead`, valid UTF-8 alone (no overlong
  // form, no surrogate, nothing past U+10FFFF).
  bool Utf8Sequence(uint8_t lead) {
    size_t more;
    uint8_t low = 0x80, high = 0xBF;  // of the byte after the lead
    if (lead >= 0xC2 && lead <= 0xDF) {
      more = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      more = 2;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      more = 3;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (size_t(end_ - at_) < more) return false;
    for (size_t i = 0; i < more; ++i) {
      uint8_t c = uint8_t(at_[i]);
      if (c < (i == 0 ? low : 0x80) || c > (i == 0 ? high : 0xBF)) return false;
    }
    scratch_.push_back(char(lead));
    scratch_.append(at_, more);
    at_ += more;
    return true;
  }
  // An escape after its backslash; a surrogate only as a pair.
  bool Escape() {
    if (at_ == end_) return false;
    char c = *at_++;
    switch (c) {
      case '"': case '\\': case '/': scratch_.push_back(c); return true;
      case 'b': scratch_.push_back('\b'); return true;
      case 'f': scratch_.push_back('\f'); return true;
      case 'n': scratch_.push_back('\n'); return true;
      case 'r': scratch_.push_back('\r'); return true;
      case 't': scratch_.push_back('\t'); return true;
      case 'u': break;
      default: return false;
    }
    uint32_t code;
    if (!Hex4(&code)) return false;
    if (code >= 0xDC00 && code <= 0xDFFF) return false;
    if (code >= 0xD800 && code <= 0xDBFF) {
      uint32_t low;
      if (end_ - at_ < 2 || at_[0] != '\\' || at_[1] != 'u') return false;
      at_ += 2;
      if (!Hex4(&low) || low < 0xDC00 || low > 0xDFFF) return false;
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    if (code < 0x80) {
      scratch_.push_back(char(code));
    } else if (code < 0x800) {
      scratch_.push_back(char(0xC0 | (code >> 6)));
      scratch_.push_back(char(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      scratch_.push_back(char(0xE0 | (code >> 12)));
      scratch_.push_back(char(0x80 | ((code >> 6) & 0x3F)));
      scratch_.push_back(char(0x80 | (code & 0x3F)));
    } else {
      scratch_.push_back(char(0xF0 | (code >> 18)));
      scratch_.push_back(char(0x80 | ((code >> 12) & 0x3F)));
      scratch_.push_back(char(0x80 | ((code >> 6) & 0x3F)));
      scratch_.push_back(char(0x80 | (code & 0x3F)));
    }
    return true;
  }
  bool Hex4(uint32_t* code) {
    if (end_ - at_ < 4) return false;
    *code = 0;
    for (int i = 0; i < 4; ++i) {
      char c = *at_++;
      uint32_t digit = c >= '0' && c <= '9'   ? uint32_t(c - '0')
                       : c >= 'a' && c <= 'f' ? uint32_t(c - 'a' + 10)
                       : c >= 'A' && c <= 'F' ? uint32_t(c - 'A' + 10)
                                              : 16;
      if (digit == 16) return false;
      *code = *code << 4 | digit;
    }
    return true;
  }
  // A string as the program's code page 437 text.
  bool Text(std::string* cp437) {
    std::string_view utf8;
    if (!String(&utf8)) return false;
    if (plain_) cp437->assign(utf8);
    else *cp437 = Cp437FromUtf8(utf8);
    return true;
  }
  // "hh:mm:ss", the writer's two digits of hours read in place. The
  // general reader reads the code page 437 text of the string; its digits
  // and colons are those of the UTF-8 text, and any other character makes
  // it no time in either.
  bool Clock(uint32_t* second) {
    Blanks();
    auto digits = [this](size_t at) { return uint8_t(at_[at] - '0') < 10 && uint8_t(at_[at + 1] - '0') < 10; };
    auto number = [this](size_t at) { return uint32_t(at_[at] - '0') * 10 + uint32_t(at_[at + 1] - '0'); };
    if (end_ - at_ >= 10 && at_[0] == '"' && digits(1) && at_[3] == ':' && digits(4) && at_[6] == ':' &&
        digits(7) && at_[9] == '"' && number(4) < 60 && number(7) < 60) {
      *second = number(1) * 3600 + number(4) * 60 + number(7);
      at_ += 10;
      return true;
    }
    std::string_view utf8;
    return String(&utf8) && ClockSeconds(utf8, second);
  }

  bool Hours(std::array<uint32_t, 24>* hours) {
    if (!Token('[')) return false;
    for (size_t i = 0; i < hours->size(); ++i) {
      if (i > 0 && !Token(',')) return false;
      // Most hours are a digit alone.
      if (end_ - at_ >= 2 && uint8_t(at_[0] - '0') < 10 && (at_[1] == ',' || at_[1] == ']')) {
        (*hours)[i] = uint32_t(*at_++ - '0');
      } else if (!Count(&(*hours)[i])) {
        return false;
      }
    }
    return Token(']');
  }
  // `[]`, or `[` entries `]` with commas between them.
  template <typename ReadEntry>
  bool List(ReadEntry read_entry) {
    if (!Token('[')) return false;
    if (Token(']')) return true;
    do {
      if (!read_entry()) return false;
    } while (Token(','));
    return Token(']');
  }

  bool Callers(std::optional<DayCallers>* callers) {
    Blanks();
    if (end_ - at_ >= 4 && std::memcmp(at_, "null", 4) == 0) {
      at_ += 4;
      callers->reset();
      return true;
    }
    DayCallers& read = callers->emplace();
    return Token('{') && Member("count") && Count(&read.count) && Next("per_hour") && Hours(&read.per_hour) &&
           Next("by_name") && List([&] {
             DayCaller& caller = read.by_name.emplace_back();
             return Token('[') && Text(&caller.name) && Token(',') && Count(&caller.calls) && Token(',') &&
                    Text(&caller.first_log_on) && Token(',') && Text(&caller.last_log_on) && Token(']');
           }) &&
           Token('}');
  }

  bool Mail(DayMail* mail) {
    return Token('{') && Member("count") && Count(&mail->count) &&
           Next("seconds") && Integer(INT64_MIN, INT64_MAX, &mail->seconds) &&
           Next("sent_bytes") && Integer(-INT64_MAX, INT64_MAX, &mail->sent) &&
           Next("received_bytes") && Integer(-INT64_MAX, INT64_MAX, &mail->received) &&
           Next("per_hour") && Hours(&mail->per_hour) &&
           Next("links") && List([&] {
             DayLink& link = mail->links.emplace_back();
             return Token('[') && Text(&link.address) && Token(',') && Text(&link.system_name) && Token(',') &&
                    Text(&link.source) && !link.source.empty() && link.source.size() <= kMaxMailerName &&
                    Token(',') && Count(&link.sessions) && Token(',') &&
                    Integer(INT64_MIN, INT64_MAX, &link.seconds) && Token(',') &&
                    Integer(-INT64_MAX, INT64_MAX, &link.sent) && Token(',') &&
                    Integer(-INT64_MAX, INT64_MAX, &link.received) && Token(',') && Clock(&link.first_start) &&
                    Token(',') && Clock(&link.last_start) && Token(']');
           }) &&
           Token('}');
  }

  const char* at_;
  const char* end_;
  std::string scratch_;
  bool plain_ = false;  // the last string's text is its bytes, all kPlain
};

}  // namespace

bool ReadDayFileAsWritten(std::string_view text, DaySummary* day) {
  DaySummary read;
  if (!Reader(text).Day(&read)) return false;
  *day = std::move(read);
  return true;
}

}  // namespace logtally
