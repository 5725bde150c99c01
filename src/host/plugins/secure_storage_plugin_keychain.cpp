#include "plugins/secure_storage_plugin_keychain.h"

#include <QCoro/QCoroSignal>
#include <qt6keychain/keychain.h>

namespace qv::host {
namespace {

template <typename Job>
QCoro::Task<SecureStorageOutcome> runJob(Job* job) {
  job->setAutoDelete(false);
  job->setInsecureFallback(false);
  std::unique_ptr<Job> owner(job);
  job->start();
  co_await qCoro(job, &QKeychain::Job::finished);
  SecureStorageOutcome outcome;
  if (job->error() == QKeychain::NoError) {
    outcome.ok = true;
  } else if (job->error() == QKeychain::EntryNotFound) {
    // A missing item is an answer, not a failure.
    outcome.ok = true;
  } else {
    outcome.errorCode = QString::number(static_cast<int>(job->error()));
    outcome.errorMessage = job->errorString();
  }
  if constexpr (std::is_same_v<Job, QKeychain::ReadPasswordJob>) {
    if (job->error() == QKeychain::NoError) outcome.value = job->textData();
  }
  co_return outcome;
}

}  // namespace

QCoro::Task<SecureStorageOutcome> KeychainSecureStoragePlugin::read(QString account) {
  auto* job = new QKeychain::ReadPasswordJob(m_service);
  job->setKey(account);
  co_return co_await runJob(job);
}

QCoro::Task<SecureStorageOutcome> KeychainSecureStoragePlugin::write(QString account, QString value) {
  auto* job = new QKeychain::WritePasswordJob(m_service);
  job->setKey(account);
  job->setTextData(value);
  co_return co_await runJob(job);
}

QCoro::Task<SecureStorageOutcome> KeychainSecureStoragePlugin::remove(QString account) {
  auto* job = new QKeychain::DeletePasswordJob(m_service);
  job->setKey(account);
  co_return co_await runJob(job);
}

}  // namespace qv::host
