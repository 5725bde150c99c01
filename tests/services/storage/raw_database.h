// Direct SQL access to the local database file, for arranging rows an older or damaged install
// would leave behind and for checking what was really written.
#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <vector>

namespace qv::test {

class RawDatabase {
 public:
  explicit RawDatabase(const QString& filePath);
  ~RawDatabase();
  RawDatabase(const RawDatabase&) = delete;
  RawDatabase& operator=(const RawDatabase&) = delete;

  // Runs one statement with bound values; fails the current test when the engine refuses it.
  void exec(const QString& sql, const QVariantList& values = {});
  // The rows of one query, each as its list of column values.
  std::vector<QVariantList> rows(const QString& sql, const QVariantList& values = {});
  qlonglong count(const QString& table);

 private:
  QString m_name;
  QSqlDatabase m_db;
};

}  // namespace qv::test
