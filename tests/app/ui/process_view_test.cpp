/*
 * Checks ProcessView, a widget that loads order statistics from the fake server's stats endpoint
 * and shows totals plus one row per stage with a count, an amount and a bar. Each test registers
 * the server's answer before building the view, because the view sends its request on
 * construction, even when it is never shown. state() moves from loading to data or error, and
 * tests wait on it with QTRY before reading widgets. The helpers find a stage's row by the object
 * name proc-row-<stage> and read its labels or bar.
 */
#include "app/ui/process_view.h"

#include "core/api.h"
#include "core/status_vocab.h"
#include "l10n/l10n.h"
#include "support/api_fixture.h"
#include "ui/elided_label.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QJsonArray>
#include <QLabel>
#include <QTest>

// Lets FakeResponse serve as a QTest data column in the failure test.
Q_DECLARE_METATYPE(FakeResponse)

namespace {

const QString kStats = QStringLiteral("/v1/orders/stats");

// Numbers arrive as strings, integers and fractions on purpose, so the view has to read each one
// leniently. Among the shown stages in_production peaks at 8, so the bar scale is 8 and design
// gets 4 / 8 = 0.5; cancelled's 99 would set the scale if it were counted.
QJsonObject sampleStats() {
    return QJsonObject{
        {"total", "12"},
        {"active", 7},
        {"overdue", 2.9},
        {"by_status",
         QJsonObject{
             {"design", QJsonObject{{"count", 4}, {"amount", 1234567.5}}},
             {"in_production", QJsonObject{{"count", "8"}, {"amount", "2500000"}}},
             {"ready", QJsonObject{{"count", 0}, {"amount", 0}}},
             {"cancelled", QJsonObject{{"count", 99}, {"amount", 1}}}, // not shown, not in the scale
         }},
    };
}

// Compares the full text of an ElidedLabel, so elision at the view's width cannot change results;
// yields an empty string when no row exists for that stage.
QString labelIn(QWidget* view, const QString& row, const QString& name) {
    QWidget* r = view->findChild<QWidget*>(QStringLiteral("proc-row-") + row);
    if (!r)
        return QString();
    QLabel* label = r->findChild<QLabel*>(name);
    auto* elided = qobject_cast<ElidedLabel*>(label);
    return elided ? elided->fullText() : label->text();
}

// Reads the fraction property of the row's bar; the row and the bar are expected to exist, since
// nothing here checks for null.
double barOf(QWidget* view, const QString& row) {
    return view->findChild<QWidget*>(QStringLiteral("proc-row-") + row)
        ->findChild<QWidget*>("proc-bar")
        ->property("fraction")
        .toDouble();
}

} // namespace

class ProcessViewTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ApiFixture> api;

private Q_SLOTS:
    // Each test gets a new fake server and English texts; waitFor blocks until the token is
    // stored, so the view's first request already carries the bearer header checked below.
    void init() {
        api = std::make_unique<ApiFixture>();
        L10n::setLang(AppLang::en);
        QCoro::waitFor(Api::instance().setToken(QStringLiteral("tok")));
    }
    // Returns the language to uz and drops the fixture together with its server.
    void cleanup() {
        L10n::setLang(AppLang::uz);
        api.reset();
    }

    void showsTotalsAndStages() {
        api->server->on("GET", kStats, FakeResponse::data(sampleStats()));
        ProcessView view;
        view.resize(1000, 800);
        view.show();
        // Still loading right after show: the answer can only be handled once the event loop runs,
        // which QTRY_COMPARE does while it polls.
        QCOMPARE(view.state(), ProcessView::State::loading);
        QTRY_COMPARE(view.state(), ProcessView::State::data);
        QCOMPARE(api->server->requestsTo(kStats).first().header("authorization"), QByteArray("Bearer tok"));

        QCOMPARE(view.findChild<QLabel*>("proc-total")->text(), QString("12"));
        QCOMPARE(view.findChild<QLabel*>("proc-active")->text(), QString("7"));
        QCOMPARE(view.findChild<QLabel*>("proc-overdue")->text(), QString("2")); // counts are cut
        QCOMPARE(labelIn(&view, "design", "proc-count"), QString("4"));
        // Amounts round to whole numbers and get grouped with a UZS suffix: 1234567.5 becomes
        // 1,234,568 UZS, and the string 2500000 reads the same as the number would.
        QCOMPARE(labelIn(&view, "design", "proc-amount"), QString("1,234,568 UZS"));
        QCOMPARE(labelIn(&view, "in_production", "proc-amount"), QString("2,500,000 UZS"));
        // The new stage has no entry in by_status, yet it still gets a row that reads zero.
        QCOMPARE(labelIn(&view, "new", "proc-amount"), QString("0 UZS"));
        QCOMPARE(labelIn(&view, "design", "proc-name"), statusLabel("design"));

        // The busiest shown stage fills its bar; cancelled orders are not shown nor counted.
        QCOMPARE(view.barScale(), 8);
        // Each fraction is count divided by barScale: 8 / 8 = 1.0, 4 / 8 = 0.5 and 0 / 8 = 0.0.
        QCOMPARE(barOf(&view, "in_production"), 1.0);
        QCOMPARE(barOf(&view, "design"), 0.5);
        QCOMPARE(barOf(&view, "ready"), 0.0);
        QVERIFY(!view.findChild<QWidget*>("proc-row-cancelled"));
        QVERIFY(!view.findChild<QWidget*>("proc-row-draft"));
        // Exactly 13 stage rows are built, and neither draft nor cancelled is among them.
        QCOMPARE(view.findChildren<QWidget*>(QRegularExpression("^proc-row-")).size(), 13);

        // A row is quiet when its count is zero: ready has 0, while design has 4.
        QVERIFY(view.findChild<QWidget*>("proc-row-ready")->property("quiet").toBool());
        QVERIFY(!view.findChild<QWidget*>("proc-row-design")->property("quiet").toBool());
    }

    // A total that is not a number reads as 0, and a by_status that is not an object leaves every
    // stage at 0. With no orders the scale falls back to 1, and every row is quiet with an empty
    // bar.
    void emptyOrOddStatsReadAsZero() {
        api->server->on("GET", kStats,
                        FakeResponse::data(QJsonObject{{"total", "many"}, {"by_status", "none"}}));
        ProcessView view;
        QTRY_COMPARE(view.state(), ProcessView::State::data);
        QCOMPARE(view.total(), 0);
        QCOMPARE(view.findChild<QLabel*>("proc-total")->text(), QString("0"));
        QCOMPARE(view.barScale(), 1);
        // Walks the view's own stage list, so every listed stage is expected to have a row.
        for (const QString& code : ProcessView::stages()) {
            QCOMPARE(barOf(&view, code), 0.0);
            QVERIFY(view.findChild<QWidget*>("proc-row-" + code)->property("quiet").toBool());
        }
    }

    // The message column holds either key: plus an L10n key, translated at check time, or a
    // literal server message. A 403 passes the server's text through; a dropped connection gives
    // api.offline; a 200 whose data is not an object, or a body that is not JSON, gives
    // proc.loadFailed.
    void failureEndsInErrorWithReload_data() {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<QString>("message"); // "key:" + a text key, or the server's own message
        // The client reads no 5xx envelope: such an answer reads as no connection.
        QTest::newRow("server error")
            << FakeResponse::error(500, "STATS_DOWN", "Statistics are down") << "key:api.offline";
        QTest::newRow("forbidden") << FakeResponse::error(403, "FORBIDDEN", "Not allowed") << "Not allowed";
        QTest::newRow("connection dropped") << FakeResponse::drop() << "key:api.offline";
        QTest::newRow("data is a list") << FakeResponse::data(QJsonArray{1, 2}) << "key:proc.loadFailed";
        QTest::newRow("data is text") << FakeResponse::data("ok") << "key:proc.loadFailed";
        QTest::newRow("data is null") << FakeResponse::data(QJsonValue::Null) << "key:proc.loadFailed";
        QTest::newRow("body is not JSON")
            << FakeResponse::raw(200, "<html>", "text/html") << "key:proc.loadFailed";
    }
    void failureEndsInErrorWithReload() {
        QFETCH(FakeResponse, answer);
        QFETCH(QString, message);
        api->server->on("GET", kStats, answer);
        ProcessView view;
        view.show();
        QTRY_COMPARE(view.state(), ProcessView::State::error);
        // Strips the four-character key: prefix and translates the rest in the current language.
        const QString expected = message.startsWith("key:") ? L10n::t(message.mid(4)) : message;
        QCOMPARE(view.error(), std::optional<QString>(expected));
        auto* label = view.findChild<QLabel*>("proc-error");
        QCOMPARE(label->text(), expected);
        QVERIFY(label->isVisible());

        // The good answer is registered before the click so that the retry's request gets the
        // sample stats; the click itself sets loading synchronously.
        api->server->on("GET", kStats, FakeResponse::data(sampleStats()));
        auto* retry = view.findChild<QAbstractButton*>("proc-retry");
        QVERIFY(retry && retry->isVisible());
        retry->click();
        QCOMPARE(view.state(), ProcessView::State::loading);
        QTRY_COMPARE(view.state(), ProcessView::State::data);
        QCOMPARE(view.total(), 12);
        QVERIFY(!view.error());
    }

    // The first answer (total 1) is held back 250 ms, while the second (total 2) comes at once.
    // Waiting until one request is out makes load() send a separate second request. After 400 ms
    // the late total 1 has arrived as well, and total() must still read 2, so only the newest
    // request's answer is applied.
    void aLateAnswerDoesNotOverwriteANewerOne() {
        api->server->on("GET", kStats,
                        QList<FakeResponse>{FakeResponse::data(QJsonObject{{"total", 1}}).after(250),
                                            FakeResponse::data(QJsonObject{{"total", 2}})});
        ProcessView view;
        QTRY_COMPARE(api->server->count("GET", kStats), 1);
        view.load();
        QTRY_COMPARE(view.state(), ProcessView::State::data);
        QCOMPARE(view.total(), 2);
        QTest::qWait(400);
        QCOMPARE(view.total(), 2);
    }

    // The answer is delayed 100 ms, and the view is deleted as soon as the request is counted. No
    // check follows the wait: the test passes as long as the late answer for the destroyed view
    // causes no failure.
    void aViewGoneBeforeTheAnswerIsLeftAlone() {
        api->server->on("GET", kStats, FakeResponse::data(sampleStats()).after(100));
        auto* view = new ProcessView;
        QTRY_COMPARE(api->server->count("GET", kStats), 1);
        delete view;
        QTest::qWait(250); // the answer arrives for nobody
    }

    // formatNumber rounds half away from zero, groups thousands with commas and keeps a leading
    // minus; a NaN prints as 0.
    void numbersUseTheUsGrouping_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("small") << 999.4 << "999";
        QTest::newRow("half rounds away") << 2.5 << "3";
        QTest::newRow("millions") << 1234567.5 << "1,234,568";
        QTest::newRow("negative") << -1500.0 << "-1,500";
        QTest::newRow("not finite") << qQNaN() << "0";
    }
    void numbersUseTheUsGrouping() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(ProcessView::formatNumber(value), text);
    }
};

QTEST_MAIN(ProcessViewTest)
#include "process_view_test.moc"
