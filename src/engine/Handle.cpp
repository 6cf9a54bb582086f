/*
 * Maps an index and generation to an object pointer through one shared table. Freed slots are
 * reused, last freed first, and lookup compares generations so that an old id cannot reach a
 * slot's new occupant. The table doesn't own the objects.
 */
#include "engine/Handle.h"

#include <vector>

#include "engine/Object.h"

namespace eng {
namespace objtable {
namespace {
struct Slot {
  Object* object = nullptr;
  std::uint32_t generation = 1;
};
// Slot 0 is a sentinel so that a default ObjectId never resolves.
std::vector<Slot> g_slots(1);
std::vector<std::uint32_t> g_free;
std::size_t g_live = 0;
}  // namespace

ObjectId add(Object* object) {
  std::uint32_t index;
  if (!g_free.empty()) {
    index = g_free.back();
    g_free.pop_back();
  } else {
    index = static_cast<std::uint32_t>(g_slots.size());
    g_slots.push_back({});
  }
  g_slots[index].object = object;
  ++g_live;
  return {index, g_slots[index].generation};
}

void remove(ObjectId id) {
  if (id.index == 0 || id.index >= g_slots.size()) return;
  Slot& s = g_slots[id.index];
  // A second remove with the same id stops here, so no slot enters the free list twice.
  if (s.generation != id.generation || !s.object) return;
  s.object = nullptr;
  // With slot 5 at generation 1, id {5, 1} stops matching here; the next add to reuse the slot
  // returns {5, 2}.
  ++s.generation;
  g_free.push_back(id.index);
  --g_live;
}

Object* lookup(ObjectId id) {
  if (id.index == 0 || id.index >= g_slots.size()) return nullptr;
  const Slot& s = g_slots[id.index];
  return s.generation == id.generation ? s.object : nullptr;
}

std::size_t liveCount() { return g_live; }
}  // namespace objtable

ObjectRef::ObjectRef(Object* object) : id_(object ? object->id() : ObjectId{}) {}

Object& ObjectRef::operator*() const {
  Object* o = get();
  if (!o) throw MissingReference("reference to a scene object that is empty or destroyed");
  return *o;
}

}  // namespace eng
