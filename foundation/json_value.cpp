#include "foundation/json_value.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "foundation/text_codec.h"

namespace zentrel::json {
namespace {

class Parser {
public:
  explicit Parser(std::string_view text) : s_(text) {}

  bool Document(Value& out, std::string& error) {
    if (s_.size() > kMaxDocumentBytes) return Fail(error, "the file is too large");
    SkipSpace();
    if (!Parse(out, 0)) return Fail(error, why_);
    SkipSpace();
    if (i_ != s_.size()) return Fail(error, "text after the document");
    return true;
  }

private:
  bool Fail(std::string& error, const std::string& why) {
    error = why + " (at byte " + std::to_string(i_) + ")";
    return false;
  }
  bool Bad(std::string why) {
    why_ = std::move(why);
    return false;
  }
  void SkipSpace() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
  }
  bool Literal(std::string_view word) {
    if (s_.substr(i_, word.size()) != word) return Bad("not a JSON value");
    i_ += word.size();
    return true;
  }

  bool Parse(Value& v, int depth) {
    if (depth > kMaxDepth) return Bad("nested too deeply");
    if (i_ >= s_.size()) return Bad("unexpected end");
    switch (s_[i_]) {
      case '{': return ParseObject(v, depth);
      case '[': return ParseArray(v, depth);
      case '"': v.kind = Value::String; return ParseString(v.text);
      case 't': v.kind = Value::Bool; v.boolean = true; return Literal("true");
      case 'f': v.kind = Value::Bool; v.boolean = false; return Literal("false");
      case 'n': v.kind = Value::Null; return Literal("null");
      default: v.kind = Value::Number; return ParseNumber(v.number);
    }
  }

  bool ParseObject(Value& v, int depth) {
    v.kind = Value::Object;
    ++i_;
    SkipSpace();
    if (i_ < s_.size() && s_[i_] == '}') return ++i_, true;
    // A name given twice would let one reader take the first and another the last: refused.
    std::set<std::string, std::less<>> seen;
    for (;;) {
      SkipSpace();
      if (i_ >= s_.size() || s_[i_] != '"') return Bad("a member name expected");
      std::string key;
      if (!ParseString(key)) return false;
      if (!seen.insert(key).second) return Bad("the member \"" + key.substr(0, 64) + "\" is given twice");
      SkipSpace();
      if (i_ >= s_.size() || s_[i_] != ':') return Bad("':' expected");
      ++i_;
      SkipSpace();
      Value member;
      if (!Parse(member, depth + 1)) return false;
      v.keys.push_back(std::move(key));
      v.items.push_back(std::move(member));
      SkipSpace();
      if (i_ < s_.size() && s_[i_] == ',') {
        ++i_;
        continue;
      }
      if (i_ < s_.size() && s_[i_] == '}') return ++i_, true;
      return Bad("',' or '}' expected");
    }
  }

  bool ParseArray(Value& v, int depth) {
    v.kind = Value::Array;
    ++i_;
    SkipSpace();
    if (i_ < s_.size() && s_[i_] == ']') return ++i_, true;
    for (;;) {
      SkipSpace();
      Value item;
      if (!Parse(item, depth + 1)) return false;
      v.items.push_back(std::move(item));
      SkipSpace();
      if (i_ < s_.size() && s_[i_] == ',') {
        ++i_;
        continue;
      }
      if (i_ < s_.size() && s_[i_] == ']') return ++i_, true;
      return Bad("',' or ']' expected");
    }
  }

  bool Hex4(uint32_t& out) {
    if (s_.size() - i_ < 4) return Bad("short \\u escape");
    out = 0;
    for (int k = 0; k < 4; ++k) {
      char c = s_[i_++];
      out <<= 4;
      if (c >= '0' && c <= '9') out |= static_cast<uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f') out |= static_cast<uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') out |= static_cast<uint32_t>(c - 'A' + 10);
      else return Bad("bad \\u escape");
    }
    return true;
  }

  bool Escape(std::string& out) {
    if (i_ >= s_.size()) return Bad("unexpected end");
    char c = s_[i_++];
    switch (c) {
      case '"': out += '"'; return true;
      case '\\': out += '\\'; return true;
      case '/': out += '/'; return true;
      case 'b': out += '\b'; return true;
      case 'f': out += '\f'; return true;
      case 'n': out += '\n'; return true;
      case 'r': out += '\r'; return true;
      case 't': out += '\t'; return true;
      case 'u': break;
      default: return Bad("bad escape");
    }
    uint32_t cp = 0;
    if (!Hex4(cp)) return false;
    if (cp >= 0xDC00 && cp <= 0xDFFF) return Bad("lone low surrogate");
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      uint32_t low = 0;
      if (s_.substr(i_, 2) != "\\u") return Bad("lone high surrogate");
      i_ += 2;
      if (!Hex4(low)) return false;
      if (low < 0xDC00 || low > 0xDFFF) return Bad("bad surrogate pair");
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    }
    AppendUtf8(out, cp);
    return true;
  }

  bool ParseString(std::string& out) {
    ++i_;  // the opening quote
    for (;;) {
      if (i_ >= s_.size()) return Bad("unterminated string");
      unsigned char c = static_cast<unsigned char>(s_[i_]);
      if (c == '"') return ++i_, true;
      if (c < 0x20) return Bad("control character in a string");
      ++i_;
      if (c == '\\') {
        if (!Escape(out)) return false;
      } else {
        out += static_cast<char>(c);
      }
    }
  }

  bool ParseNumber(double& out) {
    const size_t start = i_;
    auto digits = [&] {
      size_t from = i_;
      while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
      return i_ > from;
    };
    if (i_ < s_.size() && s_[i_] == '-') ++i_;
    if (i_ < s_.size() && s_[i_] == '0') ++i_;
    else if (!digits()) return Bad("not a JSON value");
    if (i_ < s_.size() && s_[i_] == '.') {
      ++i_;
      if (!digits()) return Bad("digits expected after '.'");
    }
    if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
      ++i_;
      if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
      if (!digits()) return Bad("digits expected in the exponent");
    }
    // The number's text is plain ASCII of bounded form; strtod needs it zero-terminated. JSON
    // numbers never use a decimal comma, so the locale's separator must not matter: swap it in.
    std::string number(s_.substr(start, i_ - start));
    const char point = *std::localeconv()->decimal_point;
    if (point != '.') {
      for (char& c : number) {
        if (c == '.') c = point;
      }
    }
    out = std::strtod(number.c_str(), nullptr);
    if (!std::isfinite(out)) return Bad("number out of range");
    return true;
  }

  std::string_view s_;
  size_t i_ = 0;
  std::string why_;
};

}  // namespace

const Value* Value::Find(std::string_view key) const {
  if (kind != Object) return nullptr;
  for (size_t i = 0; i < keys.size() && i < items.size(); ++i) {
    if (keys[i] == key) return &items[i];
  }
  return nullptr;
}

std::optional<std::string> Value::StringAt(std::string_view key) const {
  const Value* v = Find(key);
  if (!v || v->kind != String) return std::nullopt;
  return v->text;
}

std::optional<int64_t> Value::IntAt(std::string_view key) const {
  const Value* v = Find(key);
  if (!v || v->kind != Number) return std::nullopt;
  // Beyond 2^53 a double no longer holds every integer; such a number is no count of ours.
  if (v->number != std::floor(v->number) || std::fabs(v->number) > 9007199254740992.0) return std::nullopt;
  return static_cast<int64_t>(v->number);
}

std::optional<double> Value::NumberAt(std::string_view key) const {
  const Value* v = Find(key);
  if (!v || v->kind != Number) return std::nullopt;
  return v->number;
}

std::optional<bool> Value::BoolAt(std::string_view key) const {
  const Value* v = Find(key);
  if (!v || v->kind != Bool) return std::nullopt;
  return v->boolean;
}

const Value* Value::ArrayAt(std::string_view key) const {
  const Value* v = Find(key);
  return v && v->kind == Array ? v : nullptr;
}

const Value* Value::ObjectAt(std::string_view key) const {
  const Value* v = Find(key);
  return v && v->kind == Object ? v : nullptr;
}

bool Parse(std::string_view text, Value& out, std::string& error) {
  out = Value();
  return Parser(text).Document(out, error);
}

// --- writer ---

Writer& Writer::Key(std::string_view key) {
  Separate();
  String(key);
  out_ += pretty_ ? ": " : ":";
  afterKey_ = true;
  return *this;
}

Writer& Writer::Value(std::string_view text) {
  Separate();
  String(text);
  return *this;
}

Writer& Writer::Value(int64_t number) {
  Separate();
  out_ += std::to_string(number);
  return *this;
}

Writer& Writer::Value(float number) {
  Separate();
  if (!std::isfinite(number)) {
    out_ += "null";
    return *this;
  }
  char digits[32];
  const auto result = std::to_chars(digits, digits + sizeof digits, number);
  out_.append(digits, result.ptr);
  return *this;
}

Writer& Writer::Number(std::string_view jsonNumber) {
  Separate();
  out_ += jsonNumber;
  return *this;
}

Writer& Writer::Value(bool flag) {
  Separate();
  out_ += flag ? "true" : "false";
  return *this;
}

Writer& Writer::Null() {
  Separate();
  out_ += "null";
  return *this;
}

Writer& Writer::Open(char c) {
  Separate();
  out_ += c;
  first_ = true;
  ++depth_;
  return *this;
}

Writer& Writer::BeginInlineObject() {
  Open('{');
  if (inlineDepth_ == 0) inlineDepth_ = depth_;
  return *this;
}

Writer& Writer::Close(char c) {
  const bool wasInline = inlineDepth_ != 0 && depth_ >= inlineDepth_;
  if (depth_ == inlineDepth_) inlineDepth_ = 0;
  --depth_;
  if (!first_ && depth_ < 2 && !wasInline) Indent();
  out_ += c;
  first_ = false;
  if (pretty_ && depth_ == 0) out_ += '\n';
  return *this;
}

void Writer::Indent() {
  // Two levels deep at most: an object per value on its own line is what a reader scans.
  if (!pretty_ || depth_ > 2 || (inlineDepth_ != 0 && depth_ >= inlineDepth_)) return;
  out_ += '\n';
  out_.append(static_cast<size_t>(depth_) * 2, ' ');
}

void Writer::Separate() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  const bool inlined = inlineDepth_ != 0 && depth_ >= inlineDepth_;
  if (!first_ && !out_.empty()) out_ += pretty_ && (depth_ > 2 || inlined) ? ", " : ",";
  if (depth_ > 0) Indent();
  first_ = false;
}

std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const size_t n = Utf8SequenceAt(text, i);
      if (n == 0) out += "\xEF\xBF\xBD";
      else out.append(text.substr(i, n));
      i += n == 0 ? 0 : n - 1;
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + '"';
}

void Writer::String(std::string_view text) { out_ += Quoted(text); }

}  // namespace zentrel::json
