/*
 * Converts between a level's data text and a LevelData record. fromJson drives an event reader
 * that fills the record as the parser walks the text; where_ holds the current nesting and key_
 * the last key met, and together they decide what each value means. Anything out of place throws
 * eng::DataError straight through the parser, so a half-filled record never reaches the caller.
 * toJson goes the other way, building a whole document and printing it.
 */
#include "levels/LevelData.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/TypeRegistry.h"

namespace tapway {
namespace {

using Json = nlohmann::json;

// Being noreturn lets functions with a result, such as value(), end in a call to this without a
// return statement.
[[noreturn]] void refuse(const std::string& where, const std::string& why) { throw eng::DataError(where + ": " + why); }

// Reads the text in one pass as the parser meets it, without building a
// document first: a level of a thousand pieces decodes in a fraction of the
// time a full document would take. Every check is made on the spot, so the
// first offending value is the one reported.
class LevelReader final : public nlohmann::json_sax<Json> {
 public:
  explicit LevelReader(LevelData& out) : out_(out) {}

  bool null() override { return value("null"); }
  bool boolean(bool) override { return value("a truth value"); }
  // The parser sends only negative whole numbers here; the others come to number_unsigned, which
  // therefore needs no lower bound.
  bool number_integer(number_integer_t v) override {
    if (where_ == Where::Entry && key_ == Key::PrefabType) {
      if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        refuse(place(), "the kind number " + std::to_string(v) + " does not fit in 32 bits");
      entry().PrefabType = static_cast<GameEnum::PrefabEnum>(static_cast<std::int32_t>(v));
      return true;
    }
    return coordinate(static_cast<double>(v));
  }
  bool number_unsigned(number_unsigned_t v) override {
    if (where_ == Where::Entry && key_ == Key::PrefabType) {
      if (v > static_cast<number_unsigned_t>(std::numeric_limits<std::int32_t>::max()))
        refuse(place(), "the kind number " + std::to_string(v) + " does not fit in 32 bits");
      entry().PrefabType = static_cast<GameEnum::PrefabEnum>(static_cast<std::int32_t>(v));
      return true;
    }
    return coordinate(static_cast<double>(v));
  }
  bool number_float(number_float_t v, const string_t& text) override {
    // The parser calls any number with a fraction or exponent a float, so a kind written 12.0 is
    // refused although its value is whole.
    if (where_ == Where::Entry && key_ == Key::PrefabType)
      refuse(place(), "expected a kind name (\"Level12\") or a whole number, not " + text);
    return coordinate(v, text);
  }
  bool string(string_t& v) override {
    if (where_ == Where::Document && key_ == Key::Name) {
      out_.Name = std::move(v);
      return true;
    }
    if (where_ == Where::Entry && key_ == Key::PrefabType) {
      auto kind = prefabKindFromName(v);
      if (!kind) refuse(place(), "\"" + v + "\" is not a kind of level piece (Level1 to Level145, exact case)");
      entry().PrefabType = *kind;
      return true;
    }
    return value("a text");
  }
  bool binary(binary_t&) override { return value("binary data"); }

  bool start_object(std::size_t) override {
    switch (where_) {
      case Where::Start: where_ = Where::Document; return true;
      case Where::List:
        // Checked before the append, so piece 2000 is accepted and the next is refused as
        // ObjectsToSpawn[2000].
        if (out_.ObjectsToSpawn.size() >= kMaxLevelEntries)
          refuse(place(), "more than " + std::to_string(kMaxLevelEntries) + " pieces in one level");
        out_.ObjectsToSpawn.emplace_back();
        // Each piece starts with no keys met; otherwise the second piece's PosX would count as a
        // repeat.
        entrySeen_ = 0;
        where_ = Where::Entry;
        return true;
      default: return value("an object");
    }
  }
  bool end_object() override {
    // start_object lets only the document and its pieces open, so an object that is not a piece
    // must be the document.
    where_ = where_ == Where::Entry ? Where::List : Where::Done;
    return true;
  }
  bool start_array(std::size_t) override {
    if (where_ == Where::Document && key_ == Key::ObjectsToSpawn) {
      where_ = Where::List;
      return true;
    }
    return value("a list");
  }
  bool end_array() override {
    where_ = Where::Document;
    return true;
  }

  bool key(string_t& k) override {
    if (where_ == Where::Document) {
      if (k == "Name")
        key_ = Key::Name;
      else if (k == "ObjectsToSpawn")
        key_ = Key::ObjectsToSpawn;
      else
        refuse(k, "unknown key (expected Name, ObjectsToSpawn)");
    } else {
      if (k == "PrefabType")
        key_ = Key::PrefabType;
      else if (k == "PosX")
        key_ = Key::PosX;
      else if (k == "PosY")
        key_ = Key::PosY;
      else if (k == "PosZ")
        key_ = Key::PosZ;
      else
        refuse(entryPlace() + "." + k, "unknown key (expected PrefabType, PosX, PosY, PosZ)");
    }
    // A key given twice would leave it to chance which value counts.
    unsigned& seen = where_ == Where::Document ? documentSeen_ : entrySeen_;
    // PosX is 3 in Key, so its bit is 8; a second PosX in the same piece finds that bit set. key_
    // is already updated, so place() names the repeated key.
    const unsigned bit = 1u << static_cast<unsigned>(key_);
    if (seen & bit) refuse(place(), "the key appears twice");
    seen |= bit;
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    // Throwing here, rather than returning false, is what lets fromJson ignore the parser's
    // result.
    throw eng::DataError(std::string("not a JSON text: ") + e.what());
  }

 private:
  enum class Where { Start, Document, List, Entry, Done };
  enum class Key { Name, ObjectsToSpawn, PrefabType, PosX, PosY, PosZ };

  // Valid only inside a piece: start_object has just appended the record that back() returns.
  SpawnType& entry() { return out_.ObjectsToSpawn.back(); }
  std::string entryPlace() const { return "ObjectsToSpawn[" + std::to_string(out_.ObjectsToSpawn.size() - 1) + "]"; }
  std::string place() const {
    // Indexed by Key, so both must keep the same order.
    static constexpr const char* kNames[] = {"Name", "ObjectsToSpawn", "PrefabType", "PosX", "PosY", "PosZ"};
    if (where_ == Where::Entry) return entryPlace() + "." + kNames[static_cast<int>(key_)];
    // Between pieces the index is that of the element about to be read, hence size() here and
    // size() - 1 in entryPlace().
    if (where_ == Where::List) return "ObjectsToSpawn[" + std::to_string(out_.ObjectsToSpawn.size()) + "]";
    return kNames[static_cast<int>(key_)];
  }

  // A value where it does not belong: what each place expects.
  bool value(const char* got) {
    // Every path throws; the bool result only lets callbacks write "return value(...)". For
    // "Name": 5 the number reaches coordinate(), which comes here, and the message reads "Name:
    // expected a text, not a number".
    std::string expected;
    switch (where_) {
      case Where::Start: throw eng::DataError("expected a JSON object with Name and ObjectsToSpawn");
      case Where::List: expected = "an object"; break;
      case Where::Entry:
        expected = key_ == Key::PrefabType ? "a kind name (\"Level12\") or a whole number" : "a number";
        break;
      default: expected = key_ == Key::Name ? "a text" : "a list"; break;
    }
    refuse(place(), "expected " + expected + ", not " + got);
  }

  // `text` is the number as written; whole numbers pass none (they are
  // printed back only when refused).
  bool coordinate(double d, std::string_view text = {}) {
    if (where_ != Where::Entry) return value("a number");
    const float f = static_cast<float>(d);
    auto shown = [&] { return text.empty() ? Json(d).dump() : std::string(text); };
    // 1e39 is finite as a double but not as a float, so it stops here; 2e6 fits a float and is
    // stopped by the next check. Exactly 1e6 passes both.
    if (!std::isfinite(d) || !std::isfinite(f)) refuse(place(), "the number " + shown() + " is out of range");
    if (std::abs(d) > kMaxLevelCoordinate)
      refuse(place(), "the position " + shown() + " lies farther than 1e6 world units from the origin");
    // The number callbacks have already dealt with PrefabType, so key_ is one of the three
    // positions and the last branch can only be PosZ.
    SpawnType& e = entry();
    (key_ == Key::PosX ? e.PosX : key_ == Key::PosY ? e.PosY : e.PosZ) = f;
    return true;
  }

  LevelData& out_;
  Where where_ = Where::Start;
  Key key_ = Key::Name;
  unsigned documentSeen_ = 0;  // keys met so far, as bits of Key
  unsigned entrySeen_ = 0;
};

}  // namespace

void LevelData::AddNewPrefab(const eng::Object& newObj, GameEnum::PrefabEnum prefabEnum) {
  ObjectsToSpawn.emplace_back(prefabEnum, newObj.position());
}

LevelData LevelData::fromJson(std::string_view text) {
  // Measured before parsing, so an overlong text costs no decoding.
  if (text.size() > kMaxLevelTextBytes)
    throw eng::DataError("the text is " + std::to_string(text.size()) + " bytes long, more than the " +
                         std::to_string(kMaxLevelTextBytes) + " a level may hold");
  LevelData data;
  LevelReader reader(data);
  // Keys that never appear leave their fields untouched, so "{}" decodes to an empty record.
  Json::sax_parse(text, &reader);
  return data;
}

std::string LevelData::toJson() const {
  // Made an array explicitly: a default Json is null, and a level without pieces would then be
  // written as null, which the reader refuses.
  Json list = Json::array();
  for (const SpawnType& s : ObjectsToSpawn) {
    Json e;
    const int v = static_cast<int>(s.PrefabType);
    // A kind outside the named range, such as -1, is written as a number and comes back through
    // number_integer.
    if (v >= 0 && v < kPrefabKindCount)
      e["PrefabType"] = prefabKindText(s.PrefabType);
    else
      e["PrefabType"] = v;
    // Widening a float to double is exact, so narrowing it again in coordinate() restores the same
    // value: 0.1f is printed as 0.10000000149011612.
    e["PosX"] = s.PosX;
    e["PosY"] = s.PosY;
    e["PosZ"] = s.PosZ;
    list.push_back(std::move(e));
  }
  Json doc;
  doc["Name"] = Name;
  doc["ObjectsToSpawn"] = std::move(list);
  // The library keeps object keys sorted, so PosX is printed before PrefabType whatever the order
  // of assignment; the reader accepts any order.
  return doc.dump();
}

}  // namespace tapway
