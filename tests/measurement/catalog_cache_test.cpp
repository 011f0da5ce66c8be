// The offline copy of the module list.

#include "measurement/catalog_cache.h"

#include "platform/prefs.h"
#include "support/test_env.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

namespace {

// Builds a catalogue of `modules` modules numbered from 1, each with an "extra" member that saving
// must drop, plus one category. catalogOf(0) has no modules but still has that category.
ServerModuleCatalog catalogOf(int modules) {
    ServerModuleCatalog c;
    for (int i = 1; i <= modules; ++i)
        c.modules.append(
            QJsonObject{{"id", i}, {"code", QStringLiteral("PM-%1").arg(i)}, {"extra", "dropped"}});
    c.categories.append(QJsonObject{{"id", 3}, {"name_uz", "Qutilar"}, {"sort_order", 1}});
    return c;
}

} // namespace

class CatalogCacheTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { resetTestEnvironment(); }

    // Saving writes the time with milliseconds first. Then comes each module with every known
    // field in a fixed order, absent ones as null and unknown ones dropped. The categories come
    // last, as given.
    void savesTheFormat() {
        ServerModuleCatalog c = catalogOf(1);
        c.modules.first().insert("publication", QJsonObject{{"status", "approved"}});
        CatalogCache::save(c);
        const QString text = *Prefs::instance().string("sinash.catalog.cache");
        QVERIFY2(QRegularExpression(R"(^\{"at":"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}","modules":\[)")
                     .match(text)
                     .hasMatch(),
                 qPrintable(text));
        QVERIFY(text.contains(
            R"({"id":1,"code":"PM-1","name":null,"category_id":null,"width_mm":null,"height_mm":null,)"
            R"("depth_mm":null,"thickness_mm":null,"material_kind":null,"publication":{"status":"approved"},)"
            R"("updated_at":null,"description":null})"));
        QVERIFY(!text.contains("extra"));
        QVERIFY(text.contains(R"("categories":[{"id":3,"name_uz":"Qutilar","sort_order":1}])"));
    }

    void loadsWhatWasSaved() {
        CatalogCache::save(catalogOf(3));
        // load gives the save time and the catalogue; the total and the per-category counts are
        // not restored.
        const auto copy = CatalogCache::load();
        QVERIFY(copy.has_value());
        QCOMPARE(copy->second.modules.size(), 3);
        QCOMPARE(copy->second.modules.at(2).value("code").toString(), "PM-3");
        QVERIFY(copy->second.modules.at(2).value("name").isNull());
        QCOMPARE(copy->second.categories.size(), 1);
        QVERIFY(!copy->second.total.has_value());
        QVERIFY(copy->second.categoryCounts.isEmpty());
        QVERIFY(std::abs(copy->first.secsTo(QDateTime::currentDateTime())) < 60);
    }

    void unreadableCopies() {
        // No copy, a non-object or a non-JSON text yields nothing. An object with bad parts still
        // loads. The non-object module 5 is skipped and the string categories become empty. The
        // missing time reads as the epoch in UTC, shown five hours later in business time.
        QVERIFY(!CatalogCache::load().has_value());
        Prefs::instance().setString("sinash.catalog.cache", "[1,2]");
        QVERIFY(!CatalogCache::load().has_value());
        Prefs::instance().setString("sinash.catalog.cache", "not json");
        QVERIFY(!CatalogCache::load().has_value());
        Prefs::instance().setString("sinash.catalog.cache",
                                    R"({"modules": [{"id": 1}, 5], "categories": "x"})");
        const auto copy = CatalogCache::load();
        QVERIFY(copy.has_value());
        QCOMPARE(copy->second.modules.size(), 1);
        QVERIFY(copy->second.categories.isEmpty());
        QCOMPARE(copy->first, QDateTime::fromMSecsSinceEpoch(0, Qt::UTC));
        QCOMPARE(CatalogCache::fmtTime(copy->first), "01.01 05:00"); // business time
    }

    void emptyAnswerKeepsStoredModules() {
        CatalogCache::save(catalogOf(2));
        CatalogCache::save(catalogOf(0));
        // Saving an empty module list keeps a stored non-empty copy.
        QCOMPARE(CatalogCache::load()->second.modules.size(), 2);
        // With nothing stored, an empty catalogue is stored.
        resetTestEnvironment();
        CatalogCache::save(catalogOf(0));
        QVERIFY(CatalogCache::load().has_value());
    }
};

// Runs the slots under a core application without a GUI.
QTEST_GUILESS_MAIN(CatalogCacheTest)
#include "catalog_cache_test.moc"
