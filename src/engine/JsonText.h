#pragma once
// Reading the data files' JSON text.
//
// The game scene is over half a megabyte and names dozens of sprites, each a
// file of numbers; the general reader spends most of a scene load copying
// every character into a token buffer. The readers here take the plain JSON
// the asset tools write (UTF-8, no \u escapes, numbers that fit, no repeated
// keys) in one pass and hand anything else to the general reader, so the
// result and every error (a Json::exception) are exactly the general
// reader's.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/TypeRegistry.h"

namespace eng {

// The value of `text`, or a Json::exception (parse_error for bad JSON,
// out_of_range for a number past a double) as Json::parse would throw.
Json parseJsonText(std::string_view text);

// The quick reader alone: nullopt where it leaves the text to Json::parse
// (that is, wherever it is not certain to give the same value).
std::optional<Json> parsePlainJson(std::string_view text);

// parseJsonText a share at a time, so that reading a big file can be spread
// over frames. The text must outlive the reader.
class JsonTextReader {
 public:
  explicit JsonTextReader(std::string_view text);
  JsonTextReader(const JsonTextReader&) = delete;
  JsonTextReader& operator=(const JsonTextReader&) = delete;

  // Reads on for about `bytes` more of the text (text the quick reader
  // leaves to the general one is read whole, at once); true once the value
  // is complete. Throws what parseJsonText throws.
  bool read(std::size_t bytes);
  bool done() const { return state_ == State::Done; }
  // The value, once done.
  Json take();

 private:
  friend std::optional<Json> parsePlainJson(std::string_view text);
  enum class State { Value, FirstMember, Member, FirstItem, Item, AfterValue, Done };
  // An object or list being read: a member's value or the root (`value`),
  // or else item `item` of the list it is in.
  struct Open {
    Json* value;
    std::size_t item;
    bool object;
    std::size_t firstItem;  // where its own items start in items_ (lists)
  };
  // Reads on until `stop` (null: the end); false when the quick reader
  // gives up on the text.
  bool run(const char* stop);
  Json& node(const Open& o);

  std::string_view text_;
  std::size_t at_ = 0;
  State state_ = State::Value;
  Json result_;
  Json* slot_ = &result_;  // where the next value goes
  std::vector<Open> open_;
  std::vector<Json> items_;  // items of the lists being read, innermost last
  std::string key_;
};

// A reader of plain JSON text, token by token, for files read field by field
// without building a value. A call that meets anything else than what it
// asks for, or text the quick reader would leave to the general one,
// returns false and fails the cursor for good (failed()); the caller then
// reads the text through parseJsonText, which gives the same value or the
// error. Keys are not checked for repeats: that is the caller's part.
class JsonCursor {
 public:
  explicit JsonCursor(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  bool beginObject();
  // The next key of the innermost object, or false at its end (or on
  // failure: see failed()).
  bool nextKey(std::string_view& key);
  bool beginArray();
  // Whether the innermost list has another item, false at its end.
  bool nextItem();
  // A number as the general reader holds it, read as a double.
  bool number(double& out);
  // Text without escapes.
  bool text(std::string_view& out);
  // Nothing but space is left.
  bool atEnd();
  // The next character after space (0 at the end), to tell what comes.
  char peek();
  bool failed() const { return failed_; }

 private:
  // Past the comma before the innermost object's or list's next member;
  // false at its closing `close` (or on failure).
  bool nextMember(char close);
  bool fail() {
    failed_ = true;
    return false;
  }
  const char* p_;
  const char* end_;
  std::vector<bool> first_;  // per open object or list: nothing read in it yet
  bool failed_ = false;
};

}  // namespace eng
