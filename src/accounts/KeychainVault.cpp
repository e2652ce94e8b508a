/*
 * Runs QtKeychain jobs to completion by spinning a local event loop until the job finishes or ten
 * seconds pass. The job's error is mapped to a PasswordVault status. read, write and remove each
 * build a job for the service, set its key and hand it to finish.
 */
#include "accounts/KeychainVault.h"

#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

#include <memory>

namespace {

// Ten seconds.
constexpr int AnswerMilliseconds = 10000;

struct Outcome {
    bool done = false;
    // Starts as Unavailable, so a job that does not answer in time yields Unavailable with empty
    // text.
    PasswordVault::Status status = PasswordVault::Status::Unavailable;
    QString text;
};

// Every other error, such as access denied, counts as an unreachable keyring.
PasswordVault::Status statusOf(const QKeychain::Job& job) {
    switch (job.error()) {
    case QKeychain::NoError:
        return PasswordVault::Status::Ok;
    case QKeychain::EntryNotFound:
        return PasswordVault::Status::NotFound;
    default:
        return PasswordVault::Status::Unavailable;
    }
}

// Runs a job to its end.  The job deletes itself when it finishes, so one
// that outlives the wait (a keyring that does not answer) ends safely later.
Outcome finish(QKeychain::Job* job) {
    auto outcome = std::make_shared<Outcome>();
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    QEventLoop loop;
    // The local loop is the connection's context, so if the wait ends first, the connection goes
    // with the loop and a late finish no longer reaches this lambda.
    QObject::connect(job, &QKeychain::Job::finished, &loop, [outcome, &loop](QKeychain::Job* j) {
        outcome->done = true;
        outcome->status = statusOf(*j);
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(j))
            outcome->text = read->textData();
        loop.quit();
    });
    QTimer::singleShot(AnswerMilliseconds, &loop, &QEventLoop::quit);
    job->start();
    // Some backends finish inside start(); without this check, exec would then sit until the
    // timeout.
    if (!outcome->done)
        loop.exec();
    // The timeout ended the wait before the job finished.
    if (!outcome->done)
        return {};
    return *outcome;
}

} // namespace

KeychainVault::KeychainVault(QString service)
    : m_service(std::move(service)) {}

PasswordVault::Entry KeychainVault::read(const QString& key) {
    auto* job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(key);
    const Outcome outcome = finish(job);
    // The text is passed on only with Ok.
    return {outcome.status, outcome.status == Status::Ok ? outcome.text : QString()};
}

PasswordVault::Status KeychainVault::write(const QString& key, const QString& password) {
    auto* job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(key);
    job->setTextData(password);
    return finish(job).status;
}

PasswordVault::Status KeychainVault::remove(const QString& key) {
    auto* job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(key);
    return finish(job).status;
}
