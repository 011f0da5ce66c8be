#pragma once

#include "catalog/server_module_library.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <utility>

// The offline copy of the module list, one per computer, shared by the measurement workspace and
// the module catalogue: the last successful visible load of either, kept in the preferences.
class CatalogCache {
public:
    CatalogCache() = delete;

    static inline const QString prefKey = QStringLiteral("sinash.catalog.cache");

    // Stores {"at", "modules" (twelve keys each, missing ones as null), "categories"} with the
    // present local time. A catalogue without modules never replaces a stored copy that has some.
    // Never raises.
    static void save(const ServerModuleCatalog& catalog);
    // The save time and the stored catalogue (modules and categories only), or none when nothing
    // readable is stored. A missing or unreadable time reads as the start of the epoch.
    static std::optional<std::pair<QDateTime, ServerModuleCatalog>> load();

    // The text of a cache time shown to the manager: dd.MM HH:mm in business time.
    static QString fmtTime(const QDateTime& at);
};
