/*
 * Keeps an offline copy of the module catalogue as one JSON text in the preferences. save trims
 * each module to a fixed key list, stamps the local time and writes the text, and load parses it
 * back. save calls load first to decide whether an empty catalogue may overwrite the stored copy.
 */
#include "measurement/catalog_cache.h"

#include "core/clock.h"
#include "core/json_read.h"
#include "core/ordered_json.h"
#include "platform/prefs.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Each saved module keeps exactly these twelve keys in this order; all other module fields are
// dropped, while categories are stored whole.
const QStringList kKeptKeys{"id",         "code",       "name",         "category_id",   "width_mm",
                            "height_mm",  "depth_mm",   "thickness_mm", "material_kind", "publication",
                            "updated_at", "description"};

bool storedCopyHasModules() {
    const auto stored = CatalogCache::load();
    return stored && !stored->second.modules.isEmpty();
}

} // namespace

void CatalogCache::save(const ServerModuleCatalog& catalog) {
    try {
        // The guard reads and parses the stored copy, so when that copy cannot be read, the empty
        // catalogue is written.
        if (catalog.modules.isEmpty() && storedCopyHasModules())
            return;
        OrderedJson modules = OrderedJson::array();
        for (const QJsonObject& module : catalog.modules) {
            OrderedJson kept = OrderedJson::object();
            for (const QString& key : kKeptKeys)
                kept.insert(key, OrderedJson::fromJson(module.value(key)));
            modules.append(kept);
        }
        OrderedJson categories = OrderedJson::array();
        for (const QJsonObject& category : catalog.categories)
            categories.append(OrderedJson::fromJson(category));
        OrderedJson copy = OrderedJson::object();
        // Local time without a zone offset, which ISODateWithMs in load reads back as local time.
        copy.insert(QStringLiteral("at"),
                    QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")))
            .insert(QStringLiteral("modules"), modules)
            .insert(QStringLiteral("categories"), categories);
        Prefs::instance().setString(prefKey, copy.toJsonText());
    } catch (...) {
        // The old copy stays.
    }
}

std::optional<std::pair<QDateTime, ServerModuleCatalog>> CatalogCache::load() {
    try {
        const auto text = Prefs::instance().string(prefKey);
        if (!text)
            return std::nullopt;
        const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8());
        if (!doc.isObject())
            return std::nullopt;
        const QJsonObject root = doc.object();
        ServerModuleCatalog catalog;
        catalog.modules = asMapList(root.value(QLatin1String("modules")));
        catalog.categories = asMapList(root.value(QLatin1String("categories")));
        QDateTime at;
        const QJsonValue atValue = root.value(QLatin1String("at"));
        if (atValue.isString())
            at = QDateTime::fromString(atValue.toString(), Qt::ISODateWithMs);
        // The epoch fallback is in UTC, unlike the local times that save writes.
        if (!at.isValid())
            at = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
        return std::make_pair(at, catalog);
    } catch (...) {
        return std::nullopt;
    }
}

QString CatalogCache::fmtTime(const QDateTime& at) {
    return toTashkent(at).toString(QStringLiteral("dd.MM HH:mm"));
}
