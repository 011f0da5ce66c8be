/*
 * Holds the process-wide secret store in a single slot. It starts as a memory map and can be
 * swapped for a store backed by the OS keychain through QtKeychain. The keychain store copies
 * every write and removal into its own memory map. After the first timeout or real error it stops
 * contacting the keychain and serves everything from that map.
 */
#include "platform/secret_store.h"

#include "core/build_info.h"

#include <QPointer>
#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;

// All keychain entries are grouped under the program name as their service.
constexpr auto kService = BuildInfo::programName;
// A credential store that does not answer within this time counts as absent for this run.
constexpr auto kKeychainTimeout = 4s;

// The OS credential store through QtKeychain. When it fails or does not answer, the secret
// is kept in memory for this run only; it is never written anywhere in the clear.
class KeychainSecretStore : public SecretStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override {
        // Once the keychain has failed, every read comes from the memory copy and no job is
        // started.
        if (keychainDown_)
            co_return co_await memory_.read(key);
        auto* job = new QKeychain::ReadPasswordJob(kService);
        // The job frees itself after it finishes, so nothing here deletes it.
        job->setAutoDelete(true);
        job->setKey(key);
        job->start();
        // Waits at most four seconds for the finished signal; an empty result means the timeout
        // passed first.
        const auto done = co_await qCoro(job, &QKeychain::Job::finished, kKeychainTimeout);
        if (!done) {
            keychainDown_ = true;
            co_return co_await memory_.read(key);
        }
        if (job->error() == QKeychain::NoError)
            co_return job->textData();
        // A missing entry is a normal answer and keeps the keychain in use. Any other error turns
        // the keychain off for the rest of this run, and the memory copy answers instead.
        if (job->error() != QKeychain::EntryNotFound)
            keychainDown_ = true;
        co_return co_await memory_.read(key);
    }

    QCoro::Task<> write(QString key, QString value) override {
        // The memory copy is written first, so that a read after a later keychain failure still
        // finds the values set during this run.
        co_await memory_.write(key, value);
        if (keychainDown_)
            co_return;
        auto* job = new QKeychain::WritePasswordJob(kService);
        job->setAutoDelete(true);
        job->setKey(key);
        job->setTextData(value);
        job->start();
        const auto done = co_await qCoro(job, &QKeychain::Job::finished, kKeychainTimeout);
        if (!done || job->error() != QKeychain::NoError)
            keychainDown_ = true;
    }

    QCoro::Task<> remove(QString key) override {
        co_await memory_.remove(key);
        if (keychainDown_)
            co_return;
        auto* job = new QKeychain::DeletePasswordJob(kService);
        job->setAutoDelete(true);
        job->setKey(key);
        job->start();
        const auto done = co_await qCoro(job, &QKeychain::Job::finished, kKeychainTimeout);
        // Deleting an entry that does not exist counts as success.
        if (!done || (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound))
            keychainDown_ = true;
    }

private:
    MemorySecretStore memory_;
    bool keychainDown_ = false;
};

std::unique_ptr<SecretStore>& currentStore() {
    static std::unique_ptr<SecretStore> store;
    return store;
}

} // namespace

SecretStore& SecretStore::instance() {
    auto& s = currentStore();
    // If nothing is installed, the first caller gets a plain memory store.
    if (!s)
        s = std::make_unique<MemorySecretStore>();
    return *s;
}

void SecretStore::install(std::unique_ptr<SecretStore> store) {
    currentStore() = std::move(store);
}

void SecretStore::installDefault() {
    install(std::make_unique<KeychainSecretStore>());
}

QCoro::Task<std::optional<QString>> MemorySecretStore::read(QString key) {
    const auto it = values_.constFind(key);
    if (it == values_.cend())
        co_return std::nullopt;
    co_return *it;
}

QCoro::Task<> MemorySecretStore::write(QString key, QString value) {
    values_.insert(key, value);
    co_return;
}

QCoro::Task<> MemorySecretStore::remove(QString key) {
    values_.remove(key);
    co_return;
}
