// Type names in messages read as the code spells them, never in the
// compiler's encoded form.
#include "engine/TypeName.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/Handle.h"
#include "engine/Object.h"
#include "engine/Resources.h"

namespace tapway {
namespace {

// Sits in tapway and an unnamed namespace, so the expected plain "Lamp" shows that both qualifiers
// are dropped.
class Lamp : public eng::Component {};

TEST(TypeNameTest, NamesReadAsTheCodeSpellsThem) {
  EXPECT_EQ(eng::readableTypeName<Lamp>(), "Lamp");
  EXPECT_EQ(eng::readableTypeName<eng::Ref<Lamp>>(), "Ref<Lamp>");
  EXPECT_EQ(eng::readableTypeName<int>(), "int");
  // Names from std keep their namespace and show defaulted arguments such as the allocator, unlike
  // the eng and tapway types above.
  EXPECT_EQ(eng::readableTypeName<std::vector<int>>(), "std::vector<int, std::allocator<int> >");
}

TEST(TypeNameTest, ErrorsNameTheTypeReadably) {
  try {
    eng::Ref<Lamp> empty;
    *empty;
    ADD_FAILURE() << "an empty reference was followed";
  } catch (const eng::MissingReference& e) {
    EXPECT_STREQ(e.what(), "reference to a Lamp that is empty or destroyed");
  }
  eng::Resources resources(std::filesystem::temp_directory_path());
  try {
    // Lamp has no loader, so the get fails with a logic_error about the type; the message does not
    // mention the path.
    resources.get<Lamp>("Lamps/Red");
    ADD_FAILURE() << "a resource without a loader was loaded";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "no loader for Lamp");
  }
}

}  // namespace
}  // namespace tapway
