// The measurement workspace: library loads, offline copy, filter and order, layout, opening a
// module and the hand-off to an order.

#include "measurement/ui/sinash_screen.h"

#include "catalog/server_module_library.h"
#include "l10n/l10n.h"
#include "measurement/catalog_cache.h"
#include "measurement/measurement_controller.h"
#include "measurement/measurement_fixture.h"
#include "platform/prefs.h"

#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace measfx;

namespace {

// Each module's published revision id is its id times 10, so module 7 points at revision 70. An
// empty status leaves out publication.
QJsonObject mod(int id, const QString& code, const QString& name, const QString& status, int category = 1) {
    QJsonObject m{{"id", id}, {"code", code}, {"name", name}, {"category_id", category}};
    if (!status.isEmpty())
        m.insert("publication", QJsonObject{{"status", status}, {"published_revision_id", id * 10}});
    return m;
}

const QJsonArray kCategories{QJsonObject{{"id", 1}, {"name_en", "Boxes"}},
                             QJsonObject{{"id", 2}, {"name_en", "Bags"}}};

QStringList codes(const QList<QJsonObject>& modules) {
    QStringList out;
    for (const QJsonObject& m : modules)
        out << m.value("code").toString();
    return out;
}

} // namespace

class SinashScreenTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ApiFixture> fx;
    FakeServer& server() { return *fx->server; }
    // Every screen load also calls /v1/catalog, which is answered here with an empty object.
    void serve(const QJsonArray& modules, const QJsonArray& categories = kCategories) {
        server().on("GET", "/v1/packaging-modules", FakeResponse::data(modules));
        server().on("GET", "/v1/packaging-categories", FakeResponse::data(categories));
        server().on("GET", "/v1/catalog", FakeResponse::data(QJsonObject{}));
    }
    // Waits at most 200 times 10 ms (2 s) for loading to end. It then processes the remaining
    // events so that labels have been updated before checks run.
    static bool waitIdle(SinashScreen& s) {
        for (int i = 0; i < 200 && s.loading(); ++i)
            QTest::qWait(10);
        QCoreApplication::processEvents();
        return !s.loading();
    }

private Q_SLOTS:
    void init() {
        fx = std::make_unique<ApiFixture>();
        ServerModuleLibrary::resetProcessState();
        L10n::notifier().setValue(AppLang::en);
    }
    void cleanup() { fx.reset(); }

    // Approved modules come first, sorted by name: "Alpha box" (C-1) before "Zeta box" (B-2). The
    // rest follow, also sorted by name: "Beta" (D-1, with no publication) before "Box" (A4-01, in
    // review). The search "a4" matches a code without regard to case, and category "2" keeps only
    // C-1.
    void loadsFiltersAndOrders() {
        serve({mod(1, "B-2", "Zeta box", "approved"), mod(2, "A4-01", "Box", "in_review"),
               mod(3, "C-1", "Alpha box", "approved", 2), mod(4, "D-1", "Beta", "")});
        SinashScreen s(std::nullopt, {});
        QVERIFY(waitIdle(s));
        QCOMPARE(s.modules().size(), 4);
        QCOMPARE(codes(s.filtered()),
                 QStringList({"C-1", "B-2", "D-1", "A4-01"})); // approved first, then by name
        s.setSearchText("a4");
        QCOMPARE(codes(s.filtered()), QStringList({"A4-01"}));
        s.setSearchText("");
        s.setChosenCategory("2");
        QCOMPARE(codes(s.filtered()), QStringList({"C-1"}));
        // The successful visible load became the offline copy.
        QCOMPARE(CatalogCache::load()->second.modules.size(), 4);
    }

    void offlineWithCopy() {
        // The time field is removed from the stored cache text before the screen loads it. The
        // copy still loads with a cacheTime, and the label shows the fixed time asserted below.
        CatalogCache::save(ServerModuleCatalog{{mod(1, "B-2", "Box", "approved")}, {}, {}, {}, {}, {}});
        Prefs::instance().setString("sinash.catalog.cache",
                                    QString(*Prefs::instance().string("sinash.catalog.cache"))
                                        .replace(QRegularExpression("\"at\":\"[^\"]*\","), ""));
        server().on("GET", "/v1/packaging-modules", FakeResponse::drop());
        SinashScreen s(std::nullopt, {});
        QVERIFY(waitIdle(s));
        QCOMPARE(s.modules().size(), 1);
        QVERIFY(s.cacheTime().has_value());
        QVERIFY(s.error().has_value());
        QCOMPARE(s.findChild<QLabel*>("sinash-catalog-error-text")->text(),
                 "Offline — catalog as of 01.01 05:00");
    }

    // Without a copy, cacheTime stays empty and the error label shows only the connection message.
    void offlineWithoutCopy() {
        server().on("GET", "/v1/packaging-modules", FakeResponse::drop());
        SinashScreen s(std::nullopt, {});
        QVERIFY(waitIdle(s));
        QCOMPARE(s.findChild<QLabel*>("sinash-catalog-error-text")->text(), "No connection to the server");
        QCOMPARE(s.findChild<QLabel*>("sinash-empty")->text(), "Could not load the catalog");
        QVERIFY(!s.cacheTime().has_value());
    }

    // The first load is delayed 100 ms, and three more load calls arrive while it runs. The server
    // still sees a single request, because the pending reload is rebuilt from the modules already
    // held in memory.
    void loadsCollapseIntoOneSilentReload() {
        serve({mod(1, "B-2", "Box", "approved")});
        server().on("GET", "/v1/packaging-modules",
                    FakeResponse::data(QJsonArray{mod(1, "B-2", "Box", "approved")}).after(100));
        SinashScreen s(std::nullopt, {});
        QVERIFY(s.loading());
        s.load(false);
        s.load(false);
        s.load(true);
        QVERIFY(waitIdle(s));
        QTest::qWait(50);
        QCOMPARE(server().count("GET", "/v1/packaging-modules"), 1); // the reload is rebuilt from memory
        QCOMPARE(s.modules().size(), 1);
    }

    // The reload serves only category 1, so the chosen "2" no longer exists and the choice resets
    // to empty.
    void missingCategoryResetsChoice() {
        serve({mod(1, "B-2", "Box", "approved")});
        SinashScreen s(std::nullopt, {});
        QVERIFY(waitIdle(s));
        s.setChosenCategory("2");
        serve({mod(1, "B-2", "Box", "approved")}, QJsonArray{kCategories.first()});
        s.load(false);
        QVERIFY(waitIdle(s));
        QCOMPARE(s.chosenCategory(), "");
    }

    // The screen is constructed with a module to open. On the first event pass it takes the
    // module's category and switches to tab 1, which is narrow at 900 pixels. The revision route
    // uses 70, which is 7 times 10.
    void openingAModule() {
        serve({mod(7, "PM-7", "Box", "approved", 2)});
        server().on("GET", revisionPath(7, 70), FakeResponse::data(revisionJson(70)));
        server().on("POST", previewPath, FakeResponse::data(resultJson("h1")));
        QJsonObject handed;
        SinashScreen s(mod(7, "PM-7", "Box", "approved", 2), [&handed](const QJsonObject& h) { handed = h; });
        s.resize(900, 700);
        QCoreApplication::processEvents(); // the first frame: the module opens
        QCOMPARE(s.chosenCategory(), "2");
        QCOMPARE(s.tab(), 1);
        QVERIFY(!s.wide());
        QVERIFY(waitIdle(s));
        // The spy is created before the loop, so it also records changes emitted between two
        // status checks. Each wait gives up after 3 s.
        QSignalSpy spy(s.controller(), &measurement::MeasurementController::changed);
        while (s.controller()->status() != measurement::MeasureStatus::ready && spy.wait(3000)) {
        }
        QCOMPARE(s.controller()->revision()->id, qint64(70));
        QPushButton* use = s.findChild<QPushButton*>("sinash-use-in-order");
        QVERIFY(use->isEnabled());
        use->click();
        // The hand-off carries the module record and the id of the revision the controller loaded.
        QCOMPARE(handed.value("module").toObject().value("code").toString(), "PM-7");
        QCOMPARE(handed.value("module_revision_id").toInt(), 70);
    }

    // At 1120 pixels the layout is wide and the library is 256 pixels wide. At 1500 pixels the
    // library is 290. At 1119 the screen turns narrow and the tab row appears. With nothing
    // served, the empty text is the "not approved yet" message.
    void layoutBreakpoints() {
        serve({});
        SinashScreen s(std::nullopt, {});
        s.resize(1120, 720);
        s.show();
        QCoreApplication::processEvents();
        QVERIFY(s.wide());
        QCOMPARE(s.findChild<QWidget*>("sinash-library")->width(), 256);
        s.resize(1500, 720);
        QCoreApplication::processEvents();
        QCOMPARE(s.findChild<QWidget*>("sinash-library")->width(), 290);
        s.resize(1119, 720);
        QCoreApplication::processEvents();
        QVERIFY(!s.wide());
        QVERIFY(s.findChild<QWidget*>("sinash-screen-tab-0")->isVisible());
        QVERIFY(waitIdle(s));
        QCOMPARE(s.findChild<QLabel*>("sinash-empty")->text(),
                 "No modules are approved for production yet. An administrator must approve them in CRM → "
                 "Modules.");
        // The plain sheet switches to the panel.
        s.findChild<QPushButton*>("sinash-simple-sheet")->click();
        QCOMPARE(s.tab(), 1);
        QVERIFY(s.controller()->simpleSheet());
    }
};

QTEST_MAIN(SinashScreenTest)
#include "sinash_screen_test.moc"
