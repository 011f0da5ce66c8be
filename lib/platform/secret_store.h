#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

// Secrets of this computer (the session token): the OS credential store where it answers,
// otherwise memory for the length of this run. Never the preference file.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    virtual QCoro::Task<> remove(QString key) = 0;

    // The process-wide store. Until one is installed, a memory store is used.
    static SecretStore& instance();
    static void install(std::unique_ptr<SecretStore> store);
    // Installs the OS credential store (with memory as its fallback).
    static void installDefault();
};

class MemorySecretStore : public SecretStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    QHash<QString, QString> values_;
};
