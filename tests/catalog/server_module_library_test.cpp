// The module list: whole and paged loads, categories, module maps, the fold specification choice,
// bad answers and the small module helpers.

#include "core/app_config.h"
#include "l10n/l10n.h"
#include "module_fixture.h"

#include <QFile>
#include <QJsonDocument>
#include <QTest>

using namespace modfx;

// Slots that load or touch the cache build their own Env, so no load, kept list or cache file
// carries over from one test to the next; each _data slot supplies the rows for the slot of the
// same name.
class ModuleCatalogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void wholeLoadBuildsModuleMaps();
    void wholeLoadSortsCategories();
    void pagedLoadSendsQueryAndReadsPaging();
    void pagingBlock_data();
    void pagingBlock();
    void reloadWithoutRequest();
    void wrongShapeAnswers_data();
    void wrongShapeAnswers();
    void serverErrorPassedOn();
    void strictReads_data();
    void strictReads();
    void foldChoice_data();
    void foldChoice();
    void serverPathsDropped();
    void moduleName_data();
    void moduleName();
    void categoryName();
    void searchFolding();
    void snapshotIsDetached();
};

// Six entries, three survive: 18 is inactive, 19 has a non-null archived_at and the bare string is
// no record, while 17, 20 (archived_at null, is_active true) and 21 stay, in input order.
void ModuleCatalogTest::wholeLoadBuildsModuleMaps() {
    Env env;
    env.serveCatalog(json(R"([
      {"id": 17, "material_kind": "kraft", "thickness_mm": 0.4, "description": "  Box  ",
       "material": "karton", "source_url": "/src/17.svg", "names": {"uz": "Quti"}, "fold_status": "approved"},
      {"id": 18, "is_active": false},
      {"id": 19, "archived_at": "2024-01-01"},
      {"id": 20, "archived_at": null, "is_active": true, "code": 55, "name": "Named", "structure": "tray",
       "category": "food", "design": {"material": "gold", "faces": {"1": {"color": "#ff0000"}, "2": "x"}}},
      "not a record",
      {"id": 21, "design": {"thickness_mm": null}, "thickness_mm": "thin"}
    ])")
                         .toArray());

    const ServerModuleCatalog catalog = load();
    QCOMPARE(catalog.modules.size(), 3);
    // A whole load reads no paging block, so every paging field stays empty.
    QVERIFY(!catalog.total && !catalog.totalPages && !catalog.totalAll && catalog.categoryCounts.isEmpty());

    const QJsonObject a = catalog.modules.at(0);
    QCOMPARE(a.value("server"), QJsonValue(true));
    // Record 17 has no code, so id 17 gives PM-17; its name falls back to that code even though a
    // names map is present.
    QCOMPARE(a.value("code"), QJsonValue("PM-17"));
    QCOMPARE(a.value("name"), QJsonValue("PM-17"));
    QCOMPARE(a.value("structure"), QJsonValue("other"));
    QCOMPARE(a.value("category"), QJsonValue(""));
    QCOMPARE(a.value("images"), QJsonValue(QJsonArray()));
    QCOMPARE(a.value("parts"), QJsonValue(QJsonArray()));
    // The design is built from the top-level material_kind and thickness_mm, with an empty faces
    // map.
    QCOMPARE(a.value("design"), json(R"({"material": "kraft", "thickness_mm": 0.4, "faces": {}})"));
    // The description is trimmed and joined by middle dots with labelled material and thickness
    // parts.
    QCOMPARE(a.value("description"),
             QJsonValue(QString::fromUtf8("Box · Material: karton · Qalinlik: 0.4 mm")));
    // A relative source_url is made absolute against the fake server's base address.
    QCOMPARE(a.value("source_url"), QJsonValue(env.base() + "/src/17.svg"));
    QCOMPARE(a.value("fold_status"), QJsonValue("approved")); // server keys are kept
    QVERIFY(!a.contains("fold_spec"));

    const QJsonObject b = catalog.modules.at(1);
    // A numeric code is turned into its text.
    QCOMPARE(b.value("code"), QJsonValue("55"));
    QCOMPARE(b.value("name"), QJsonValue("Named"));
    QCOMPARE(b.value("structure"), QJsonValue("tray"));
    QCOMPARE(b.value("category"), QJsonValue("food"));
    // Face 2 is a string, not an object, so it is dropped while face 1 survives unchanged.
    QCOMPARE(b.value("design"), json(R"({"material": "gold", "faces": {"1": {"color": "#ff0000"}}})"));
    // With no source_url the key is still present, as null; with no top-level description,
    // material or thickness the description is empty.
    QCOMPARE(b.value("source_url"), QJsonValue(QJsonValue::Null));
    QCOMPARE(b.value("description"), QJsonValue(""));

    // A thickness that is no number is not a design default; no material kind means "white".
    QCOMPARE(catalog.modules.at(2).value("design"),
             json(R"({"material": "white", "thickness_mm": null, "faces": {}})"));

    const RecordedRequest request = env.server().requestsTo("/v1/packaging-modules").value(0);
    // The whole load sends only purpose=order, and the categories are fetched once.
    QCOMPARE(request.rawQuery, QStringLiteral("purpose=order"));
    QCOMPARE(env.server().count("GET", "/v1/packaging-categories"), 1);
}

// The bare string is skipped; the rest sort by sort_order ascending, with the null and missing
// values landing between -1 and 0.5 and keeping their input order.
void ModuleCatalogTest::wholeLoadSortsCategories() {
    Env env;
    env.serveCatalog({}, json(R"([
      {"id": 1, "sort_order": 3, "slug": "c"},
      {"id": 2, "sort_order": null, "slug": "null"},
      "junk",
      {"id": 3, "sort_order": -1, "slug": "first"},
      {"id": 4, "slug": "missing"},
      {"id": 5, "sort_order": 0.5, "slug": "half"}
    ])")
                             .toArray());
    const ServerModuleCatalog catalog = load();
    QStringList slugs;
    for (const QJsonObject& c : catalog.categories)
        slugs << c.value("slug").toString();
    QCOMPARE(slugs, (QStringList{"first", "null", "missing", "half", "c"}));
}

void ModuleCatalogTest::pagedLoadSendsQueryAndReadsPaging() {
    Env env;
    env.server().on("GET", "/v1/packaging-modules", FakeResponse::json(json(R"({
      "data": [{"id": 1, "code": "A"}, {"id": 2, "code": "B"}],
      "meta": {"total": "12", "category_counts": {"1": 3, "2": "x", "3": "4", "4": 2.9}}
    })")));
    env.server().on("GET", "/v1/packaging-categories", FakeResponse::data(json(R"([{"id": 1}])")));

    CatalogQuery query;
    query.page = 2;
    query.search = QString::fromUtf8("  +998 O‘rta ");
    query.categoryId = "5";
    const ServerModuleCatalog catalog = awaitTask(ServerModuleLibrary::loadCatalog(query));

    const RecordedRequest request = env.server().requestsTo("/v1/packaging-modules").value(0);
    // per_page is 24 though the query never set it; the search is trimmed and percent-encoded, so
    // + becomes %2B, the space %20 and the curly apostrophe its UTF-8 bytes, and the server
    // decodes it back.
    QCOMPARE(request.rawQuery,
             QStringLiteral("purpose=order&page=2&per_page=24&search=%2B998%20O%E2%80%98rta&category_id=5"));
    QCOMPARE(request.query.value("search"), QString::fromUtf8("+998 O‘rta"));
    QCOMPARE(catalog.modules.size(), 2);
    QCOMPARE(catalog.categories.size(), 1);
    // The text total parses to 12; totalPages, absent from meta, comes out as 1, and totalAll
    // copies total.
    QCOMPARE(catalog.total, std::optional<qint64>(12));
    QCOMPARE(catalog.totalPages, std::optional<qint64>(1));
    QCOMPARE(catalog.totalAll, std::optional<qint64>(12));
    // Category counts keep numbers and numeric text, truncate 2.9 to 2 and drop the unreadable x.
    QCOMPARE(catalog.categoryCounts, (QMap<QString, qint64>{{"1", 3}, {"3", 4}, {"4", 2}}));

    // Blank search and an empty category are left out.
    env.server().clearRequests();
    query.search = "   ";
    query.categoryId = "";
    awaitTask(ServerModuleLibrary::loadCatalog(query));
    QCOMPARE(env.server().requestsTo("/v1/packaging-modules").value(0).rawQuery,
             QStringLiteral("purpose=order&page=2&per_page=24"));
}

void ModuleCatalogTest::pagingBlock_data() {
    QTest::addColumn<QString>("meta");
    QTest::addColumn<qint64>("total"); // -1: unset
    QTest::addColumn<qint64>("totalPages");
    QTest::addColumn<qint64>("totalAll");
    QTest::addColumn<int>("counts");
    // Without a total nothing else in the block is read, not even a valid total_pages, total_all
    // or counts map.
    QTest::newRow("no total") << R"({"total_pages": 3, "total_all": 9, "category_counts": {"1": 2}})"
                              << qint64(-1) << qint64(-1) << qint64(-1) << 0;
    QTest::newRow("null total") << R"({"total": null})" << qint64(-1) << qint64(-1) << qint64(-1) << 0;
    QTest::newRow("text total") << R"({"total": "12"})" << qint64(12) << qint64(1) << qint64(12) << 0;
    // Text that is not wholly a number is rejected rather than cut to its leading digits.
    QTest::newRow("bad text") << R"({"total": "12a"})" << qint64(-1) << qint64(-1) << qint64(-1) << 0;
    // Fractions are truncated, 7.9 giving 7 and 30.2 giving 30, and a numeric string page count is
    // read.
    QTest::newRow("truncated") << R"({"total": 7.9, "total_pages": "2", "total_all": 30.2})" << qint64(7)
                               << qint64(2) << qint64(30) << 0;
    // An unreadable page count falls back to 1 for this total, and an unreadable total_all falls
    // back to total.
    QTest::newRow("unreadable pages") << R"({"total": 5, "total_pages": true, "total_all": {}})" << qint64(5)
                                      << qint64(1) << qint64(5) << 0;
    // A list in place of the counts map yields no counts but keeps the totals.
    QTest::newRow("counts not a map")
        << R"({"total": 5, "category_counts": [1, 2]})" << qint64(5) << qint64(1) << qint64(5) << 0;
}

void ModuleCatalogTest::pagingBlock() {
    QFETCH(QString, meta);
    QFETCH(qint64, total);
    QFETCH(qint64, totalPages);
    QFETCH(qint64, totalAll);
    QFETCH(int, counts);
    Env env;
    // build and paged are called directly with no request; paged keeps the base catalogue's
    // modules and only adds the paging fields.
    const ServerModuleCatalog base = ServerModuleLibrary::build(json(R"([{"id": 1}])").toArray(), {});
    const ServerModuleCatalog c =
        ServerModuleLibrary::paged(base, QJsonDocument::fromJson(meta.toUtf8()).object());
    auto asNumber = [](const std::optional<qint64>& v) { return v.value_or(-1); };
    QCOMPARE(asNumber(c.total), total);
    QCOMPARE(asNumber(c.totalPages), totalPages);
    QCOMPARE(asNumber(c.totalAll), totalAll);
    QCOMPARE(c.categoryCounts.size(), counts);
    QCOMPARE(c.modules.size(), 1);
}

void ModuleCatalogTest::reloadWithoutRequest() {
    Env env;
    // Nothing has been loaded yet, so neither the whole nor the paged list can be reloaded.
    QVERIFY(!awaitTask(ServerModuleLibrary::reloadCached()));
    QVERIFY(!awaitTask(ServerModuleLibrary::reloadCached(true)));

    env.serveCatalog(json(R"([{"id": 1, "code": "A"}])").toArray(), json(R"([{"id": 9}])").toArray());
    load();
    // A whole load keeps only the whole list; the paged slot stays empty until a paged load.
    QVERIFY(!awaitTask(ServerModuleLibrary::reloadCached(true))); // no page loaded yet

    env.server().on("GET", "/v1/packaging-modules", FakeResponse::json(json(R"({
      "data": [{"id": 2, "code": "P"}], "meta": {"total": 40, "total_pages": 2}})")));
    // A default CatalogQuery makes this a paged load; the categories route still answers with the
    // earlier list.
    awaitTask(ServerModuleLibrary::loadCatalog(CatalogQuery{}));
    env.server().clearRequests();

    // Each kind of reload returns its own kept list.
    const ServerModuleCatalog whole = reload(false);
    QCOMPARE(whole.modules.value(0).value("code"), QJsonValue("A"));
    QVERIFY(!whole.total);
    const ServerModuleCatalog page = reload(true);
    QCOMPARE(page.modules.value(0).value("code"), QJsonValue("P"));
    QCOMPARE(page.total, std::optional<qint64>(40));
    QCOMPARE(page.totalPages, std::optional<qint64>(2));
    QCOMPARE(page.categories.size(), 1);
    // Both reloads were served from the kept lists without any request to the server.
    QCOMPARE(env.server().requests().size(), 0);
}

// A whole load wants a bare array inside data, a paged load wants a data array beside its meta,
// and categories must be an array in both.
void ModuleCatalogTest::wrongShapeAnswers_data() {
    QTest::addColumn<bool>("paged");
    QTest::addColumn<QString>("modules"); // the body of the modules resource
    QTest::addColumn<QString>("categories");
    QTest::newRow("modules object") << false << R"({"data": {"id": 1}})"
                                    << R"({"data": []})";
    QTest::newRow("modules text") << false << R"("oops")"
                                  << R"({"data": []})";
    QTest::newRow("categories null") << false << R"({"data": []})"
                                     << R"({"data": null})";
    QTest::newRow("page without data") << true << R"({"items": []})"
                                       << R"({"data": []})";
    QTest::newRow("page data object") << true << R"({"data": {}, "meta": {"total": 1}})"
                                      << R"({"data": []})";
    QTest::newRow("page categories map") << true << R"({"data": []})"
                                         << R"({"data": {"a": 1}})";
}

void ModuleCatalogTest::wrongShapeAnswers() {
    QFETCH(bool, paged);
    QFETCH(QString, modules);
    QFETCH(QString, categories);
    Env env;
    // A good load first: a failed one must leave it in place.
    env.server().on("GET", "/v1/packaging-modules",
                    QList<FakeResponse>{FakeResponse::json(json(R"({"data": [{"id": 1, "code": "KEEP"}]})")),
                                        FakeResponse::raw(200, modules.toUtf8(), "application/json")});
    env.server().on("GET", "/v1/packaging-categories",
                    QList<FakeResponse>{FakeResponse::data(QJsonArray()),
                                        FakeResponse::raw(200, categories.toUtf8(), "application/json")});
    // An empty optional selects the whole load, a CatalogQuery the paged one.
    const std::optional<CatalogQuery> query =
        paged ? std::optional<CatalogQuery>(CatalogQuery{}) : std::nullopt;
    // The first answer on each route is good, so this load keeps the KEEP list.
    awaitTask(ServerModuleLibrary::loadCatalog(query));

    // The second answers come from the row; a wrong shape raises an API error with code CATALOG
    // and the fixed localized message.
    const ApiException e = expectApiError(ServerModuleLibrary::loadCatalog(query));
    QCOMPARE(e.code(), QStringLiteral("CATALOG"));
    QCOMPARE(e.message(), QString::fromUtf8("Katalog ma’lumoti noto‘g‘ri"));
    QCOMPARE(reload(paged).modules.value(0).value("code"), QJsonValue("KEEP"));
}

// The modules answer is good but the categories answer fails, so the server's own code and status
// reach the caller.
void ModuleCatalogTest::serverErrorPassedOn() {
    Env env;
    env.server().on("GET", "/v1/packaging-modules", FakeResponse::data(QJsonArray()));
    env.server().on("GET", "/v1/packaging-categories", FakeResponse::error(403, "FORBIDDEN", "No access"));
    const ApiException e = expectApiError(ServerModuleLibrary::loadCatalog());
    QCOMPARE(e.code(), QStringLiteral("FORBIDDEN"));
    QCOMPARE(e.status(), std::optional<int>(403));
    // Nothing is kept when either request fails.
    QVERIFY(!awaitTask(ServerModuleLibrary::reloadCached()));
}

// Each row puts a wrongly typed value inside an otherwise valid record, which the load rejects as
// a whole, unlike the string face that wholeLoadBuildsModuleMaps sees silently dropped.
void ModuleCatalogTest::strictReads_data() {
    QTest::addColumn<QString>("modules");
    QTest::addColumn<QString>("categories");
    QTest::newRow("parts text") << R"([{"id": 1, "parts": "p"}])"
                                << "[]";
    QTest::newRow("design list") << R"([{"id": 1, "design": []}])"
                                 << "[]";
    QTest::newRow("faces number") << R"([{"id": 1, "design": {"faces": 3}}])"
                                  << "[]";
    QTest::newRow("sort_order text") << "[]"
                                     << R"([{"id": 1, "sort_order": "2"}])";
    QTest::newRow("assembly index text") << R"([{"id": 1, "parts": [{"index": "1", "svg_url": "/a.svg"}]}])"
                                         << "[]";
}

void ModuleCatalogTest::strictReads() {
    QFETCH(QString, modules);
    QFETCH(QString, categories);
    Env env;
    env.serveCatalog(QJsonDocument::fromJson(modules.toUtf8()).array(),
                     QJsonDocument::fromJson(categories.toUtf8()).array());
    QVERIFY_THROWS_EXCEPTION(CatalogFormatError, load());
    // The raw lists were kept: a reload of them fails the same way.
    QVERIFY_THROWS_EXCEPTION(CatalogFormatError, awaitTask(ServerModuleLibrary::reloadCached()));
}

void ModuleCatalogTest::foldChoice_data() {
    // Each row: one module record whose parts' fold files are placed in the cache beforehand
    // (with the spec status of the row), and the expected fold_path per part and chosen page.
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("cachedStatus");
    // One flag per part: whether its built record carries a fold_path string.
    QTest::addColumn<QList<bool>>("foldPaths");
    QTest::addColumn<int>("chosenPage");   // 0: no fold_spec
    QTest::addColumn<QString>("approved"); // "true", "false" or "" for no key

    // A part with both svg_url and fold_url yields the spec from page 1, and its bool
    // fold_approved is copied as fold_spec_approved.
    QTest::newRow("single part with dieline")
        << R"({"id": 1, "parts": [{"index": 1, "svg_url": "/1.svg", "fold_url": "/f1", "fold_approved": true}]})"
        << "auto" << QList<bool>{true} << 1 << "true";
    // Without svg_url the part still gets its fold_path, but no spec is chosen.
    QTest::newRow("no svg no spec") << R"({"id": 1, "parts": [{"index": 1, "fold_url": "/f1"}]})"
                                    << "auto" << QList<bool>{true} << 0 << "";
    // A legacy or a parametric module uses no cached fold file at all.
    QTest::newRow("legacy module")
        << R"({"id": 1, "fold_status": "legacy", "parts": [{"index": 1, "svg_url": "/1.svg", "fold_url": "/f1"}]})"
        << "auto" << QList<bool>{false} << 0 << "";
    QTest::newRow("parametric module")
        << R"({"id": 1, "fold_status": "parametric", "parts": [{"index": 1, "svg_url": "/1.svg", "fold_url": "/f1"}]})"
        << "auto" << QList<bool>{false} << 0 << "";
    // A part whose own fold_status differs from the status in the cached file does not get that
    // file.
    QTest::newRow("part status differs")
        << R"({"id": 1, "parts": [{"index": 1, "svg_url": "/1.svg", "fold_url": "/f1", "fold_status": "review"}]})"
        << "auto" << QList<bool>{false} << 0 << "";
    QTest::newRow("part status matches")
        << R"({"id": 1, "parts": [{"index": 1, "svg_url": "/1.svg", "fold_url": "/f1", "fold_status": "review",
               "fold_approved": false}]})"
        << "review" << QList<bool>{true} << 1 << "false";
    // A part marked approved takes the cached file whatever status the file holds, and a non-bool
    // fold_approved sets no approved key.
    QTest::newRow("unchecked part status")
        << R"({"id": 1, "parts": [{"index": 1, "svg_url": "/1.svg", "fold_url": "/f1", "fold_status": "approved",
               "fold_approved": "yes"}]})"
        << "blocked" << QList<bool>{true} << 1 << "";
    // The spec comes from the part that has an svg_url, and the page is that part's index, 2.
    QTest::newRow("assembly page picks its part") << R"({"id": 1, "parts": [{"index": 1, "fold_url": "/f1"},
                                  {"index": 2, "svg_url": "/2.svg", "fold_url": "/f2"}]})"
                                                  << "auto" << QList<bool>{true, true} << 2 << "";
    // The part excluded from assembly is skipped; the next part has no index, so its position 2
    // gives the page.
    QTest::newRow("excluded part is no assembly part")
        << R"({"id": 1, "parts": [{"index": 1, "svg_url": "/1.svg", "fold_url": "/f1", "fold_excluded_from_assembly": true},
                                  {"svg_url": "/2.svg", "fold_url": "/f2"}]})"
        << "auto" << QList<bool>{true, true} << 2 << "";
    // The first part has no fold_url, so it gets no fold_path even though its file was planted; of
    // the two assembly parts with folds, the first (index 2) supplies the spec.
    QTest::newRow("two assembly parts take the first fold")
        << R"({"id": 1, "parts": [{"index": 1, "svg_url": "/1.svg"},
                                  {"index": 2, "svg_url": "/2.svg", "fold_url": "/f2"},
                                  {"index": 3, "svg_url": "/3.svg", "fold_url": "/f3"}]})"
        << "auto" << QList<bool>{false, true, true} << 2 << "";
}

void ModuleCatalogTest::foldChoice() {
    QFETCH(QString, record);
    QFETCH(QString, cachedStatus);
    QFETCH(QList<bool>, foldPaths);
    QFETCH(int, chosenPage);
    QFETCH(QString, approved);
    Env env;
    const QJsonObject module = QJsonDocument::fromJson(record.toUtf8()).object();
    QVERIFY(!module.isEmpty());
    const QJsonArray parts = module.value("parts").toArray();
    for (int i = 0; i < parts.size(); ++i) {
        const QJsonObject part = parts.at(i).toObject();
        // Fold files are planted at the path the library computes from index and 1-based position;
        // these records have no updated_at, so the stamp is made from an undefined value.
        Env::writeFile(
            foldPath(env.root(), module.value("id"), module.value("updated_at"), part.value("index"), i + 1),
            bytes(foldDocument(cachedStatus)));
    }
    env.serveCatalog(QJsonArray{module});
    const QJsonObject built = load().modules.value(0);

    const QJsonArray builtParts = built.value("parts").toArray();
    QCOMPARE(builtParts.size(), foldPaths.size());
    for (int i = 0; i < foldPaths.size(); ++i)
        QCOMPARE(builtParts.at(i).toObject().value("fold_path").isString(), foldPaths.at(i));
    QCOMPARE(built.contains("fold_spec"), chosenPage != 0);
    QCOMPARE(built.contains("fold_spec_page"), chosenPage != 0);
    if (chosenPage != 0) {
        QCOMPARE(built.value("fold_spec_page"), QJsonValue(chosenPage));
        // The spec is the cached file's content, recognised here by its schema key.
        QCOMPARE(built.value("fold_spec").toObject().value("schema"), QJsonValue("velpora.fold3d/1"));
    }
    QCOMPARE(built.contains("fold_spec_approved"), !approved.isEmpty());
    if (!approved.isEmpty())
        QCOMPARE(built.value("fold_spec_approved"), QJsonValue(approved == "true"));
    // Every fold file was on disk: nothing to fetch.
    QCOMPARE(ModuleFileCache::instance().pendingCount(), 0);
    QVERIFY(waitIdle());
}

void ModuleCatalogTest::serverPathsDropped() {
    // Local paths are the workstation's own: the server cannot point the previews, the bundle or the
    // AI panel at a file of this machine.
    Env env;
    // Id 5, no updated_at, index 1 at position 1 and the part's preview_url give the path where
    // the load looks for part 1's preview.
    const QString preview = previewPath(env.root(), 5, QJsonValue(), 1, 1, "/p.png");
    Env::writeFile(preview, "PNG");
    env.serveCatalog(json(R"([{"id": 5, "source_type": "image", "image_path": "/etc/passwd",
      "design": {"faces": {"front": {"source_image": 0, "image_path": "/etc/shadow"},
                            "back": {"source_image": 1, "image_path": "C:/secret.png",
                                     "elements": [{"kind": "picture", "image_path": "/home/x.png"}]}}},
      "editor_document": {"layers": [{"image_path": "/etc/hosts"}]},
      "parts": [{"index": 1, "preview_url": "/p.png", "preview_path": "/etc/passwd"},
                {"index": 2, "preview_path": "/etc/passwd", "fold_path": "/etc/group"}]}])")
                         .toArray());
    const QJsonObject m = load().modules.value(0);
    const QByteArray text = QJsonDocument(m).toJson();
    // None of the server's path values may survive anywhere in the serialised record.
    QVERIFY2(!text.contains("/etc/") && !text.contains("secret") && !text.contains("/home/"),
             text.constData());
    // images lists only cached previews, here the one planted file.
    QCOMPARE(m.value("images"), QJsonValue(QJsonArray{preview}));
    const QJsonObject faces = m.value("design").toObject().value("faces").toObject();
    // The front face's source_image 0 points at the first image, so its path becomes that cached
    // preview.
    QCOMPARE(faces.value("front").toObject().value("image_path"), QJsonValue(preview));
    // source_image 1 has no image behind it, so the back face keeps no image_path at all.
    QVERIFY(!faces.value("back").toObject().contains("image_path"));
    QCOMPARE(m.value("parts").toArray().at(0).toObject().value("preview_path"), QJsonValue(preview));
    // Part 2 has no preview_url, so its server preview_path is dropped and not replaced.
    QVERIFY(!m.value("parts").toArray().at(1).toObject().contains("preview_path"));
}

// The rows show the requested language first (blank skipped, a match kept untrimmed), then uz,
// with en also tried among names; names win over the plain name, which wins over code, and numbers
// inside names are skipped.
void ModuleCatalogTest::moduleName_data() {
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("expected");
    QTest::newRow("blank ru falls to uz") << R"({"names": {"ru": "  ", "uz": "Quti"}, "name": "N"})"
                                          << "ru"
                                          << "Quti";
    QTest::newRow("own language untrimmed") << R"({"names": {"ru": " Коробка ", "uz": "Quti"}})"
                                            << "ru"
                                            << " Коробка ";
    QTest::newRow("en last") << R"({"names": {"en": "Box", "uz": 5}})"
                             << "ru"
                             << "Box";
    QTest::newRow("names not a map") << R"({"names": "Quti", "name": "N", "code": "C"})"
                                     << "uz"
                                     << "N";
    // A numeric code is returned as text when every name is empty or absent.
    QTest::newRow("code") << R"({"names": {"uz": ""}, "code": 12})"
                          << "uz"
                          << "12";
    QTest::newRow("nothing") << R"({"name": null})"
                             << "en"
                             << "";
}

void ModuleCatalogTest::moduleName() {
    QFETCH(QString, module);
    QFETCH(QString, lang);
    QFETCH(QString, expected);
    QCOMPARE(catalogModuleName(QJsonDocument::fromJson(module.toUtf8()).object(), lang), expected);
}

// A null name_<lang> falls back to name_uz, an empty string is returned as it is, a numeric slug
// serves as text, and with none of these the result is empty.
void ModuleCatalogTest::categoryName() {
    const QJsonObject c =
        json(R"({"name_ru": null, "name_uz": "Oziq", "name_en": "Food", "slug": "food"})").toObject();
    QCOMPARE(catalogCategoryName(c, "ru"), QStringLiteral("Oziq"));
    QCOMPARE(catalogCategoryName(c, "en"), QStringLiteral("Food"));
    QCOMPARE(catalogCategoryName(json(R"({"name_ru": "", "name_uz": "Oziq"})").toObject(), "ru"), QString());
    QCOMPARE(catalogCategoryName(json(R"({"slug": 7})").toObject(), "ru"), QStringLiteral("7"));
    QCOMPARE(catalogCategoryName(json(R"({"id": 1})").toObject(), "uz"), QString());
}

// Search text is lower-cased and starts with the code and a space; the ru name is included too.
void ModuleCatalogTest::searchFolding() {
    const QJsonObject m =
        json(R"({"code": "PM-1", "name": "Oʻrta quti", "names": {"ru": "Средняя", "en": null}})").toObject();
    const QString text = catalogModuleSearchText(m);
    QVERIFY2(text.contains("o'rta quti"), qPrintable(text));
    QVERIFY(text.contains(QString::fromUtf8("средняя")));
    QVERIFY(text.startsWith("pm-1 "));
    QCOMPARE(catalogSearchQuery(QString::fromUtf8("  O‘RTA ")), QStringLiteral("o'rta"));
    // Every apostrophe-like character, in the query or in stored names, folds to a plain
    // apostrophe before comparing.
    QCOMPARE(catalogSearchQuery(QString::fromUtf8("a`b\u02BCc\u2019d")), QStringLiteral("a'b'c'd"));
    QVERIFY(catalogModuleMatches(m, QString::fromUtf8(" O‘RTA ")));
    // A blank query matches any module.
    QVERIFY(catalogModuleMatches(m, "   "));
    QVERIFY(!catalogModuleMatches(m, "katta"));
    // Only the status approved counts; auto and a missing status do not.
    QVERIFY(moduleFoldApproved(json(R"({"fold_status": "approved"})").toObject()));
    QVERIFY(!moduleFoldApproved(json(R"({"fold_status": "auto"})").toObject()));
    QVERIFY(!moduleFoldApproved(QJsonObject()));
}

// The snapshot holds a fixed set of 29 keys, filling absent ones such as fold_overrides with null
// and dropping keys outside the set, like extra and images.
void ModuleCatalogTest::snapshotIsDetached() {
    QJsonObject module =
        json(R"({"id": 1, "code": "A", "parts": [{"index": 1}], "extra": 1, "images": []})").toObject();
    QJsonObject snapshot = catalogModuleSnapshot(module);
    QCOMPARE(snapshot.size(), 29);
    QCOMPARE(snapshot.value("fold_overrides"), QJsonValue(QJsonValue::Null));
    QVERIFY(!snapshot.contains("extra") && !snapshot.contains("images"));
    QJsonArray parts = snapshot.value("parts").toArray();
    parts.append(QJsonObject{{"index", 2}});
    snapshot.insert("parts", parts);
    // Changing the snapshot's parts leaves the source module's parts at one entry.
    QCOMPARE(module.value("parts").toArray().size(), 1);
}

// A core application is enough: the loads use the event loop but no widgets.
QTEST_GUILESS_MAIN(ModuleCatalogTest)
#include "server_module_library_test.moc"
