// The module catalogue: paged loads, search debounce, clamping, offline paging, notices, the grid
// and the detail pane with its revision and callbacks.

#include "measurement/ui/module_catalog_screen.h"

#include "catalog/server_module_library.h"
#include "l10n/l10n.h"
#include "measurement/catalog_cache.h"
#include "measurement/measurement_fixture.h"

#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace measfx;

namespace {

// Width is a whole number, depth has a fraction and height is the string "x". Traced through the
// detail pane, this gives "120 × 60.5 × — mm". An empty status leaves out publication. Otherwise
// published_revision_id 12 is what select() fetches as the revision.
QJsonObject mod(int id, int category = 1, const QString& status = QStringLiteral("approved")) {
    QJsonObject m{{"id", id},
                  {"code", QStringLiteral("PM-%1").arg(id)},
                  {"name", QStringLiteral("Box %1").arg(id)},
                  {"category_id", category},
                  {"width_mm", 120},
                  {"depth_mm", 60.5},
                  {"height_mm", "x"}};
    if (!status.isEmpty())
        m.insert("publication",
                 QJsonObject{{"status", status}, {"published_revision_id", 12}, {"dimension_mode", "fixed"}});
    return m;
}

// The chip texts are built from the name_en field, for example "Bags · 4".
const QJsonArray kCategories{QJsonObject{{"id", 1}, {"name_en", "Boxes"}},
                             QJsonObject{{"id", 2}, {"name_en", "Bags"}}};

// The response wraps the modules in a data/meta envelope. total counts the matches for the current
// filter and drives the range label, total_pages sets the number of pager buttons, and total_all
// feeds the "All categories" chip. The count for category "2" is sent as the string "4", and the
// chip still shows "Bags · 4".
FakeResponse page(const QJsonArray& modules, int total, int pages, int totalAll) {
    return FakeResponse::json(
        QJsonObject{{"data", modules},
                    {"meta", QJsonObject{{"total", total},
                                         {"total_pages", pages},
                                         {"total_all", totalAll},
                                         {"category_counts", QJsonObject{{"1", 10}, {"2", "4"}}}}}});
}

} // namespace

class ModuleCatalogScreenTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ApiFixture> fx;
    // Records each module passed to the second, select-for-order callback given to make().
    QList<QJsonObject> selectedForOrder;
    // Records each module passed to the first callback given to make(), which the open button
    // fires.
    QList<QJsonObject> opened;
    FakeServer& server() { return *fx->server; }

    // At 1280 pixels wide the detail pane sits beside the grid. The narrow test below shows that
    // at 1099 pixels the detail pane replaces the grid instead.
    std::unique_ptr<ModuleCatalogScreen> make() {
        auto s =
            std::make_unique<ModuleCatalogScreen>([this](const QJsonObject& m) { opened << m; },
                                                  [this](const QJsonObject& m) { selectedForOrder << m; });
        s->resize(1280, 720);
        return s;
    }
    // Polls at most 300 times 10 ms (3 s) while either a page load or a revision load is running.
    // It then waits 20 ms more for queued UI updates. A timeout returns false, so QVERIFY fails
    // instead of the test hanging.
    static bool idle(ModuleCatalogScreen& s) {
        for (int i = 0; i < 300 && (s.loading() || s.revisionLoading()); ++i)
            QTest::qWait(10);
        QTest::qWait(20);
        return !s.loading() && !s.revisionLoading();
    }
    QList<RecordedRequest> pageRequests() { return server().requestsTo("/v1/packaging-modules"); }

private Q_SLOTS:
    // Each test gets a new fake server. ServerModuleLibrary::resetProcessState clears the
    // library's process-wide state between tests. The categories route is registered here because
    // every screen requests it.
    void init() {
        fx = std::make_unique<ApiFixture>();
        ServerModuleLibrary::resetProcessState();
        L10n::notifier().setValue(AppLang::en);
        selectedForOrder.clear();
        opened.clear();
        server().on("GET", "/v1/packaging-categories", FakeResponse::data(kCategories));
    }
    void cleanup() { fx.reset(); }

    // Only two modules come back, yet the range label reads "1–24 / 30". The label is built from
    // the page size of 24 and the meta total of 30, not from the number of items returned.
    // total_pages 2 produces a page-2 button.
    void pagedLoadAndChips() {
        server().on("GET", "/v1/packaging-modules", page({mod(1), mod(2)}, 30, 2, 40));
        auto s = make();
        QVERIFY(idle(*s));
        QVERIFY(s->paged());
        QCOMPARE(pageRequests().first().query.value("per_page"), "24");
        QCOMPARE(pageRequests().first().query.value("purpose"), "order");
        QCOMPARE(s->findChild<QPushButton*>("catalog-chip-all")->text(), "All categories · 40");
        QCOMPARE(s->findChild<QPushButton*>("catalog-chip-2")->text(), "Bags · 4");
        QCOMPARE(s->findChild<QLabel*>("catalog-range")->text(), "1–24 / 30 modules");
        QVERIFY(s->findChild<QPushButton*>("catalog-page-2"));
        // The whole first page is the offline copy (no filter set).
        QCOMPARE(CatalogCache::load()->second.modules.size(), 2);
    }

    // Each search call restarts a 350 ms timer, so no request is sent while it runs. When it
    // fires, a single request carries the last text, "box", on page 1.
    void searchIsDebounced() {
        server().on("GET", "/v1/packaging-modules", page({mod(1)}, 1, 1, 1));
        auto s = make();
        QVERIFY(idle(*s));
        s->goPage(1);
        s->onSearch("bo");
        s->onSearch("box");
        QVERIFY(s->searchTimer()->isActive());
        QCOMPARE(s->searchTimer()->interval(), 350);
        QCOMPARE(pageRequests().size(), 1);
        s->searchTimer()->stop();
        // Stopping the timer and emitting its timeout signal by hand runs the debounced search at
        // once, instead of waiting the 350 ms.
        QMetaObject::invokeMethod(s->searchTimer(), "timeout");
        QVERIFY(idle(*s));
        QCOMPARE(pageRequests().size(), 2);
        QCOMPARE(pageRequests().last().query.value("search"), "box");
        QCOMPARE(pageRequests().last().query.value("page"), "1");
        // A filtered answer does not replace the offline copy.
        server().on("GET", "/v1/packaging-modules", page({}, 0, 1, 1));
        // This load is filtered by both search and category, and its empty result is not saved.
        // The offline copy still holds the one module from the unfiltered first load.
        s->setCategory("2");
        QVERIFY(idle(*s));
        QCOMPARE(CatalogCache::load()->second.modules.size(), 1);
    }

    // The user is on page 5 when the server starts reporting only 3 pages. The screen clamps to
    // page 3 and requests it again. idle is called twice because the clamped reload starts only
    // after the first answer has been handled.
    void pageBeyondCountReloadsLastPage() {
        server().on("GET", "/v1/packaging-modules", page({mod(1)}, 120, 5, 120));
        auto s = make();
        QVERIFY(idle(*s));
        s->goPage(5);
        QVERIFY(idle(*s));
        server().on("GET", "/v1/packaging-modules", page({mod(1)}, 60, 3, 60));
        s->load(false);
        QVERIFY(idle(*s));
        QVERIFY(idle(*s));
        QCOMPARE(s->page(), 3);
        QCOMPARE(pageRequests().last().query.value("page"), "3");
    }

    // Each answer now arrives 100 ms late. goPage(2) starts a request, and pages 3 and 4, chosen
    // while it is running, collapse into the latest choice. The extra 150 ms wait lets that
    // delayed follow-up finish before the requests are counted.
    void pagesChosenDuringLoadCollapse() {
        server().on("GET", "/v1/packaging-modules", page({mod(1)}, 200, 9, 200));
        auto s = make();
        QVERIFY(idle(*s));
        server().on("GET", "/v1/packaging-modules", page({mod(1)}, 200, 9, 200).after(100));
        s->goPage(2);
        s->goPage(3);
        s->goPage(4);
        QVERIFY(idle(*s));
        QTest::qWait(150);
        QVERIFY(idle(*s));
        QCOMPARE(pageRequests().size(), 3); // first load, page 2, then one for page 4
        QCOMPARE(pageRequests().last().query.value("page"), "4");
    }

    // The offline copy holds 30 modules: 20 in category 1 and 10 in category 2. The dropped
    // request forces the screen onto this copy in unpaged mode. It slices the copy 24 per page, so
    // page 1 holds 24 items, page 2 holds the other 6, and there is no page-3 button. Chip counts
    // come from the copy, which is why Bags shows 10.
    void offlinePagingOfThirty() {
        ServerModuleCatalog copy;
        for (int i = 1; i <= 30; ++i)
            copy.modules << mod(i, i <= 20 ? 1 : 2);
        copy.categories = {kCategories.at(0).toObject(), kCategories.at(1).toObject()};
        CatalogCache::save(copy);
        server().on("GET", "/v1/packaging-modules", FakeResponse::drop());
        auto s = make();
        QVERIFY(idle(*s));
        QVERIFY(!s->paged());
        QVERIFY(s->staleTime().has_value());
        QCOMPARE(s->pageItems().size(), 24);
        QCOMPARE(s->findChild<QLabel*>("catalog-range")->text(), "1–24 / 30 modules");
        QVERIFY(s->findChild<QPushButton*>("catalog-page-1"));
        QVERIFY(s->findChild<QPushButton*>("catalog-page-2"));
        QVERIFY(!s->findChild<QPushButton*>("catalog-page-3"));
        QVERIFY(s->findChild<QLabel*>("catalog-error-text")->text().startsWith("↻ Offline — catalog as of "));
        QCOMPARE(s->findChild<QPushButton*>("catalog-chip-2")->text(), "Bags · 10");
        const int requests = pageRequests().size();
        s->goPage(2);
        QCOMPARE(s->pageItems().size(), 6);
        // Choosing a category returns to page 1, and shownTotal counts only that category's 10
        // cached modules.
        s->setCategory("2");
        QCOMPARE(s->page(), 1);
        QCOMPARE(s->shownTotal(), 10);
        // Offline search filters the copy at once. The timer is never armed and no request is
        // sent, which the unchanged request count confirms.
        s->onSearch("box 3");
        QCOMPARE(s->shownTotal(), 1); // of Box 21 to Box 30 only "Box 30" holds "box 3"
        QVERIFY(!s->searchTimer()->isActive());
        QCOMPARE(pageRequests().size(), requests);
    }

    // Without a cached copy, the failed load shows both error texts. isVisibleTo checks the pager
    // against the screen without the screen having to be shown.
    void offlineWithoutCopy() {
        server().on("GET", "/v1/packaging-modules", FakeResponse::drop());
        auto s = make();
        QVERIFY(idle(*s));
        QCOMPARE(s->findChild<QLabel*>("catalog-error-text")->text(),
                 "⊘ Could not load the catalog: No connection to the server");
        QCOMPARE(s->findChild<QLabel*>("catalog-empty-text")->text(), "Could not load the catalog");
        QVERIFY(!s->findChild<QWidget*>("catalog-pager")->isVisibleTo(s.get()));
    }

    // The empty-state message depends on total_all and on the filters in use. With total_all 0 and
    // no search, the "not approved yet" text appears even though a category is chosen. A search
    // alone gives "Module not found". A category together with a search, or a category with
    // total_all above 0, gives "No modules in this category".
    void notices_data() {
        QTest::addColumn<int>("totalAll");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nothing approved") << 0 << ""
                                          << "1"
                                          << "No modules are approved for production yet. An administrator "
                                             "must approve them in CRM → Modules.";
        QTest::newRow("search") << 0 << "zz"
                                << ""
                                << "Module not found";
        QTest::newRow("search in category") << 0 << "zz"
                                            << "1"
                                            << "No modules in this category";
        QTest::newRow("empty category") << 12 << ""
                                        << "1"
                                        << "No modules in this category";
    }
    void notices() {
        QFETCH(int, totalAll);
        QFETCH(QString, search);
        QFETCH(QString, category);
        QFETCH(QString, expected);
        server().on("GET", "/v1/packaging-modules", page({}, 0, 1, totalAll));
        auto s = make();
        QVERIFY(idle(*s));
        if (!category.isEmpty())
            s->setCategory(category);
        QVERIFY(idle(*s));
        // onSearch only arms the timer. Stopping it and calling load(false) sends the search
        // without the delay.
        if (!search.isEmpty()) {
            s->onSearch(search);
            s->searchTimer()->stop();
            s->load(false);
        }
        QVERIFY(idle(*s));
        QCOMPARE(s->findChild<QLabel*>("catalog-empty-text")->text(), expected);
    }

    // The categories are served again without id 2 while category 2 is chosen, and the screen
    // clears the choice. The count of 2 page requests, the first load and the one for category 2,
    // shows that the reset adds no further page request.
    void missingCategoryResetsFilter() {
        server().on("GET", "/v1/packaging-modules", page({mod(1)}, 1, 1, 1));
        auto s = make();
        QVERIFY(idle(*s));
        s->setCategory("2");
        server().on("GET", "/v1/packaging-categories", FakeResponse::data(QJsonArray{kCategories.first()}));
        QVERIFY(idle(*s));
        QCOMPARE(s->category(), "");
        QCOMPARE(pageRequests().size(), 2);
    }

    // At this width the grid fits 6 columns. Selecting a module opens the detail pane and narrows
    // the grid to 5. The revision request never answers, so the test does not depend on revision
    // data.
    void gridColumns() {
        server().on("GET", "/v1/packaging-modules", page({mod(1)}, 1, 1, 1));
        server().on("GET", "/v1/packaging-modules/1/revisions/12", FakeResponse::hang());
        auto s = make();
        s->resize(2100 + 32, 800);
        QVERIFY(idle(*s));
        QCOMPARE(s->gridColumns(), 6);
        s->select(mod(1));
        QCOMPARE(s->gridColumns(), 5);
    }

    // The revision is answered 50 ms late, so select() first shows the loading placeholder. The
    // returned task is then awaited until the revision has been fetched, exactly once.
    void detailOfApprovedModule() {
        server().on("GET", "/v1/packaging-modules", page({mod(5)}, 1, 1, 1));
        QJsonObject rev = revisionJson(12);
        rev["nominal_mm"] = object(R"({"width": 120, "height": 200})");
        rev["applicable_materials"] = QJsonArray{QJsonObject{}};
        server().on("GET", "/v1/packaging-modules/5/revisions/12", FakeResponse::data(rev).after(50));
        auto s = make();
        QVERIFY(idle(*s));
        QJsonObject m = mod(5);
        m["publication"] = QJsonObject{{"status", "approved"},
                                       {"published_revision_id", 12},
                                       {"approved_at", "2025-03-01T09:30:00+05:00"},
                                       {"calculation_capability", "estimate_only"}};
        auto task = s->select(m);
        QVERIFY(s->revisionLoading());
        QVERIFY(s->findChild<QWidget*>("catalog-detail-loading"));
        awaitTask(std::move(task));
        QCOMPARE(server().count("GET", "/v1/packaging-modules/5/revisions/12"), 1);
        QCoreApplication::processEvents();
        QCOMPARE(s->findChild<QLabel*>("catalog-detail-approved")->text(), "2025-03-01 09:30:00");
        // The dims label comes from the module record itself. The range label comes from the
        // revision's nominal_mm, where the missing depth becomes a dash. The single empty material
        // object gives "Board · —".
        QCOMPARE(s->findChild<QLabel*>("catalog-detail-dims")->text(), "120 × 60.5 × — mm");
        QCOMPARE(s->findChild<QLabel*>("catalog-detail-range")->text(), "Fixed size: 120 × — × 200 mm");
        QVERIFY(s->findChild<QLabel*>("catalog-detail-basis"));
        QCOMPARE(s->findChild<QLabel*>("catalog-detail-material-line")->text(), "Board · —");
        // Each button fires its own callback once, and the open callback receives the selected
        // module with id 5.
        s->findChild<QPushButton*>("catalog-select-for-order")->click();
        s->findChild<QPushButton*>("catalog-open-sinash")->click();
        QCOMPARE(selectedForOrder.size(), 1);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().value("id").toInt(), 5);
    }

    // A module that is in review still has its revision fetched. Both action buttons are disabled,
    // a hint and a not-approved label are shown, and the range label is left out.
    void detailOfModuleInReview() {
        server().on("GET", "/v1/packaging-modules", page({mod(5, 1, "in_review")}, 1, 1, 1));
        server().on("GET", "/v1/packaging-modules/5/revisions/12", FakeResponse::data(revisionJson(12)));
        auto s = make();
        QVERIFY(idle(*s));
        awaitTask(s->select(mod(5, 1, "in_review")));
        QCoreApplication::processEvents();
        QVERIFY(!s->findChild<QPushButton*>("catalog-select-for-order")->isEnabled());
        QVERIFY(!s->findChild<QPushButton*>("catalog-open-sinash")->isEnabled());
        QVERIFY(s->findChild<QLabel*>("catalog-open-disabled-hint"));
        QVERIFY(s->findChild<QLabel*>("catalog-detail-not-approved"));
        QVERIFY(!s->findChild<QLabel*>("catalog-detail-range")); // fetched, but not shown
    }

    // Without published_revision_id no revision request is made, so the server sees only two
    // requests. Selecting for an order stays enabled.
    void detailWithoutRevisionId() {
        server().on("GET", "/v1/packaging-modules", page({mod(5)}, 1, 1, 1));
        auto s = make();
        QVERIFY(idle(*s));
        QJsonObject m = mod(5);
        m["publication"] = QJsonObject{{"status", "approved"}};
        awaitTask(s->select(m));
        QCOMPARE(server().requests().size(), 2); // the page and the categories only
        QVERIFY(s->findChild<QPushButton*>("catalog-select-for-order")->isEnabled());
    }

    // At 1099 pixels the detail pane replaces the grid and hides the search field. Back clears the
    // selection but keeps the search text. At 1100 pixels the detail pane opens beside the grid
    // and search stays visible.
    void narrowDetailReplacesGrid() {
        server().on("GET", "/v1/packaging-modules", page({mod(5)}, 1, 1, 1));
        server().on("GET", "/v1/packaging-modules/5/revisions/12", FakeResponse::data(revisionJson(12)));
        auto s = make();
        s->resize(1099, 700);
        s->show();
        QVERIFY(idle(*s));
        s->onSearch("box");
        s->searchTimer()->stop();
        awaitTask(s->select(mod(5)));
        QCoreApplication::processEvents();
        QVERIFY(!s->findChild<QWidget*>("catalog-search")->isVisible());
        s->findChild<QPushButton*>("catalog-back")->click();
        QCoreApplication::processEvents();
        QVERIFY(!s->selected().has_value());
        QCOMPARE(s->searchText(), "box");
        s->resize(1100, 700);
        awaitTask(s->select(mod(5)));
        QCoreApplication::processEvents();
        QVERIFY(s->findChild<QWidget*>("catalog-search")->isVisible());
    }
};

QTEST_MAIN(ModuleCatalogScreenTest)
#include "module_catalog_screen_test.moc"
