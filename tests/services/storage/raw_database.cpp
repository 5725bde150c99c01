// Direct SQL access for storage tests.
#include "raw_database.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

#include <atomic>

namespace qv::test {

// Opens its own SQLite connection to the file and passes each statement through rows(), which
// turns prepare and execute errors into test failures instead of throwing. The counter gives each
// instance its own connection name, because Qt registers connections by name and adding a used
// name replaces the earlier one.
RawDatabase::RawDatabase(const QString& filePath) {
  static std::atomic<int> next{0};
  m_name = QStringLiteral("raw-test-%1").arg(next.fetch_add(1));
  m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
  m_db.setDatabaseName(filePath);
  EXPECT_TRUE(m_db.open()) << m_db.lastError().text().toStdString();
}

RawDatabase::~RawDatabase() {
  m_db.close();
  // The handle has to let go before removeDatabase(), since Qt expects no QSqlDatabase object to
  // refer to the name being removed.
  m_db = QSqlDatabase();
  QSqlDatabase::removeDatabase(m_name);
}

void RawDatabase::exec(const QString& sql, const QVariantList& values) { rows(sql, values); }

std::vector<QVariantList> RawDatabase::rows(const QString& sql, const QVariantList& values) {
  std::vector<QVariantList> result;
  QSqlQuery query(m_db);
  if (!query.prepare(sql)) {
    ADD_FAILURE() << sql.toStdString() << ": " << query.lastError().text().toStdString();
    return result;
  }
  for (const QVariant& value : values) query.addBindValue(value);
  if (!query.exec()) {
    ADD_FAILURE() << sql.toStdString() << ": " << query.lastError().text().toStdString();
    return result;
  }
  while (query.next()) {
    QVariantList row;
    for (int i = 0; i < query.record().count(); ++i) row.append(query.value(i));
    result.push_back(row);
  }
  return result;
}

qlonglong RawDatabase::count(const QString& table) {
  // A table name cannot be a bound value, so it is placed in the text.
  const auto result = rows(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table));
  // An empty table gives 0, a failed query -1.
  return result.empty() ? -1 : result.front().value(0).toLongLong();
}

}  // namespace qv::test
