/*
 * Turns the parsed demo asset into plain value structs, one reader per struct, with no state kept
 * between calls.
 */
#include "services/demo/demo_catalog.h"

namespace qv {

DemoStore DemoStore::fromJson(const Json& json) {
  const JsonIn in(json);
  // Filled by position: both members are QString, so a swapped order would still compile.
  return {in.required<QString>("code"), in.required<QString>("name")};
}

DemoAppProfile DemoAppProfile::fromJson(const Json& json) {
  const JsonIn in(json);
  // Designators must follow the declaration order; a member left out here would compile and stay
  // empty.
  return {
      .key = in.required<QString>("key"),
      .uuid = in.required<QString>("uuid"),
      .appUuid = in.required<QString>("appUuid"),
      .storeAppId = in.required<QString>("storeAppId"),
      .name = in.required<QString>("name"),
      .developer = in.required<QString>("developer"),
      .category = in.required<QString>("category"),
      .version = in.required<QString>("version"),
      .story = in.required<QString>("story"),
      .stores = in.required<QList<QString>>("stores"),
      .baseKeywords = in.required<QList<QString>>("baseKeywords"),
  };
}

DemoCatalog DemoCatalog::fromJson(const Json& json) {
  const JsonIn in(json);
  // Nothing here matches the apps' store codes against the stores list, nor rejects duplicates.
  return {in.required<QList<DemoStore>>("stores"), in.required<QList<DemoAppProfile>>("apps")};
}

}  // namespace qv
