#pragma once
// A small JSON document: parsed from files that may come from anywhere (bounded depth and size,
// every error returned, never thrown), and written back compactly. Strings are UTF-8.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zentrel::json {

// Larger input is refused whole rather than read.
constexpr size_t kMaxDocumentBytes = 8 * 1024 * 1024;
constexpr int kMaxDepth = 64;

struct Value {
  enum Kind { Null, Bool, Number, String, Array, Object };
  Kind kind = Null;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<Value> items;       // an array's items; an object's member values
  std::vector<std::string> keys;  // an object's member names, one per item

  // The member's value, or nullptr when this is no object or has no such member.
  const Value* Find(std::string_view key) const;
  // Typed member look-ups: nullopt when missing or of another kind.
  std::optional<std::string> StringAt(std::string_view key) const;
  // Integral numbers within the int64 range only.
  std::optional<int64_t> IntAt(std::string_view key) const;
  std::optional<bool> BoolAt(std::string_view key) const;
  // Any number, fractions included.
  std::optional<double> NumberAt(std::string_view key) const;
  const Value* ArrayAt(std::string_view key) const;
  const Value* ObjectAt(std::string_view key) const;
};

// False with a short reason when the text is no single well-formed JSON document within limits.
bool Parse(std::string_view text, Value& out, std::string& error);

// A JSON string literal with its quotes. UTF-8 passes as it is; a byte that is not UTF-8 (a name
// or a cell in another encoding, a device's text) becomes U+FFFD, so the document always parses.
std::string Quoted(std::string_view text);

// The one way JSON is written: a streaming writer, strings as Quoted() makes them.
class Writer {
public:
  Writer& BeginObject() { return Open('{'); }
  // In a pretty document: this object's members on the line it starts on ({"a": 1, "b": 2}).
  Writer& BeginInlineObject();
  Writer& EndObject() { return Close('}'); }
  Writer& BeginArray() { return Open('['); }
  Writer& EndArray() { return Close(']'); }
  Writer& Key(std::string_view key);
  Writer& Value(std::string_view text);
  Writer& Value(const char* text) { return Value(std::string_view(text)); }
  Writer& Value(const std::string& text) { return Value(std::string_view(text)); }
  Writer& Value(int64_t number);
  // The shortest text that reads back as the same float; JSON has no NaN or infinity: null.
  Writer& Value(float number);
  Writer& Value(bool flag);
  // A number the caller has already written as JSON text ("12.5"), for a file's own number form.
  Writer& Number(std::string_view jsonNumber);
  Writer& Null();
  template <class T>
  Writer& Field(std::string_view key, const T& value) {
    Key(key);
    return Value(value);
  }
  // Starts a new line before each member of the outermost levels, so files diff well.
  void SetPretty(bool pretty) { pretty_ = pretty; }
  const std::string& Text() const { return out_; }

private:
  Writer& Open(char c);
  Writer& Close(char c);
  void Separate();
  void Indent();
  void String(std::string_view text);

  std::string out_;
  bool first_ = true;
  bool afterKey_ = false;
  bool pretty_ = false;
  int depth_ = 0;
  int inlineDepth_ = 0;  // the depth of the open inline object; 0 when none
};

}  // namespace zentrel::json
