/*
 * Turns a template's resource path into its shared definition.
 */
#include "engine/TemplateField.h"

#include "engine/Resources.h"

namespace eng {

std::shared_ptr<const ObjectDef> FieldTraits<std::shared_ptr<const ObjectDef>>::parse(const Json& j,
                                                                                      ParseContext& ctx) {
  if (j.is_null()) return nullptr;
  if (!j.is_string()) ctx.fail("expected the resource path of a template, or null");
  if (!ctx.resources) ctx.fail("templates need the assets folder");
  try {
    return ctx.resources->get<ObjectDef>(j.get<std::string>());
  } catch (const DataError& e) {
    // Fails again through ctx, so the message also names the file, object and field that asked for
    // the template.
    ctx.fail(e.what());
  }
}

}  // namespace eng
