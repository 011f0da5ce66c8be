/*
 * Holds the process-wide preference store in a single slot. It starts as an in-memory map and can
 * be replaced by a QSettings INI store in the user's scope. Both stores map keys to variants,
 * reads give nullopt for absent keys, and writes overwrite.
 */
#include "platform/prefs.h"

#include "core/build_info.h"

#include <QSettings>

namespace {

class SettingsPrefs : public Prefs {
public:
    // Both the organisation name and the application name are the program name, and together they
    // decide where the INI file sits in the user scope.
    SettingsPrefs()
        : settings_(QSettings::IniFormat, QSettings::UserScope, BuildInfo::programName,
                    BuildInfo::programName) {}

    std::optional<QString> string(const QString& key) const override {
        const QVariant v = settings_.value(key);
        // QSettings gives an invalid QVariant for a missing key, which is how an absent key is
        // told apart from an empty value.
        if (!v.isValid())
            return std::nullopt;
        return v.toString();
    }
    void setString(const QString& key, const QString& value) override { settings_.setValue(key, value); }
    std::optional<QStringList> stringList(const QString& key) const override {
        const QVariant v = settings_.value(key);
        if (!v.isValid())
            return std::nullopt;
        return v.toStringList();
    }
    void setStringList(const QString& key, const QStringList& value) override {
        settings_.setValue(key, value);
    }
    void remove(const QString& key) override { settings_.remove(key); }
    bool contains(const QString& key) const override { return settings_.contains(key); }
    void sync() override { settings_.sync(); }

private:
    mutable QSettings settings_;
};

std::unique_ptr<Prefs>& currentPrefs() {
    // As a function-local static it is created on first use, so install and instance work whatever
    // the order of static initialisation.
    static std::unique_ptr<Prefs> prefs;
    return prefs;
}

} // namespace

Prefs& Prefs::instance() {
    auto& p = currentPrefs();
    // When nothing has been installed yet, the first caller creates a MemoryPrefs, and a later
    // install replaces it.
    if (!p)
        p = std::make_unique<MemoryPrefs>();
    return *p;
}

void Prefs::install(std::unique_ptr<Prefs> prefs) {
    // The previous store is destroyed here, so references taken from instance() before this call
    // then refer to a destroyed object.
    currentPrefs() = std::move(prefs);
}

void Prefs::installDefault() {
    install(std::make_unique<SettingsPrefs>());
}

std::optional<QString> MemoryPrefs::string(const QString& key) const {
    const auto it = values_.constFind(key);
    if (it == values_.cend())
        return std::nullopt;
    return it->toString();
}

void MemoryPrefs::setString(const QString& key, const QString& value) {
    values_.insert(key, value);
}

std::optional<QStringList> MemoryPrefs::stringList(const QString& key) const {
    const auto it = values_.constFind(key);
    if (it == values_.cend())
        return std::nullopt;
    return it->toStringList();
}

void MemoryPrefs::setStringList(const QString& key, const QStringList& value) {
    values_.insert(key, value);
}

void MemoryPrefs::remove(const QString& key) {
    values_.remove(key);
}

bool MemoryPrefs::contains(const QString& key) const {
    return values_.contains(key);
}
