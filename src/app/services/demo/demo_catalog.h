// The demo catalogue as read from the application's asset: the storefronts and apps every demo
// value is generated from, in file order.
#pragma once

#include "core/json.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace qv {

struct DemoStore {
  QString code;  // two lower-case letters
  QString name;

  static DemoStore fromJson(const Json& json);
  bool operator==(const DemoStore&) const = default;
};

struct DemoAppProfile {
  QString key;  // "growth" and "opportunity" pick their own icon; anything else the third
  QString uuid;        // of the portfolio item
  QString appUuid;     // of the store app
  QString storeAppId;  // numeric, as text
  QString name;
  QString developer;
  QString category;
  QString version;
  QString story;  // "excellent", "opportunity", "decline"; any other text takes the default formulas
  QStringList stores;        // storefront codes, one market context each, in order
  QStringList baseKeywords;  // six keywords are generated from each

  static DemoAppProfile fromJson(const Json& json);
  bool operator==(const DemoAppProfile&) const = default;
};

struct DemoCatalog {
  QList<DemoStore> stores;
  QList<DemoAppProfile> apps;

  // Every key required and of its type; members not listed are ignored. Throws FormatError.
  static DemoCatalog fromJson(const Json& json);
  bool operator==(const DemoCatalog&) const = default;
};

}  // namespace qv
