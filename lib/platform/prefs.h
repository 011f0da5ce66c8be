#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

// The preference store of this computer: strings and string lists by key.
// The program uses an INI file in the application's config folder; tests use memory.
class Prefs {
public:
    virtual ~Prefs() = default;

    virtual std::optional<QString> string(const QString& key) const = 0;
    virtual void setString(const QString& key, const QString& value) = 0;
    virtual std::optional<QStringList> stringList(const QString& key) const = 0;
    virtual void setStringList(const QString& key, const QStringList& value) = 0;
    virtual void remove(const QString& key) = 0;
    virtual bool contains(const QString& key) const = 0;
    // Writes pending changes to permanent storage.
    virtual void sync() = 0;

    // The process-wide store. Until one is installed, an in-memory store is used.
    static Prefs& instance();
    static void install(std::unique_ptr<Prefs> prefs);
    // Installs the QSettings-backed store of the program.
    static void installDefault();
};

class MemoryPrefs : public Prefs {
public:
    std::optional<QString> string(const QString& key) const override;
    void setString(const QString& key, const QString& value) override;
    std::optional<QStringList> stringList(const QString& key) const override;
    void setStringList(const QString& key, const QStringList& value) override;
    void remove(const QString& key) override;
    bool contains(const QString& key) const override;
    void sync() override {}

private:
    QHash<QString, QVariant> values_;
};
