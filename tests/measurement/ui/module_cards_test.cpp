// Module record functions, badges, thumbs and library cards.

#include "measurement/ui/module_cards.h"

#include "l10n/l10n.h"
#include "support/test_env.h"

#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

// Each test slot below builds card widgets straight from hand-written JSON module records, so
// every expected label and colour depends only on the values put into those records.
class ModuleCardsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs init before every test slot, so each slot starts from a reset environment.
    // Forcing English keeps the label comparisons independent of whatever language an earlier slot
    // left active.
    void init() {
        resetTestEnvironment();
        L10n::notifier().setValue(AppLang::en);
    }

    // Each row pairs a publication value with the badge label, the badge foreground colour and the
    // approval flag. Only the "approved" status gives true. A missing publication and a
    // publication that is a plain string both fall back to the same "Not published" label and grey
    // colour.
    void badges_data() {
        QTest::addColumn<QJsonValue>("publication");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QColor>("foreground");
        QTest::addColumn<bool>("approved");
        QTest::newRow("approved") << QJsonValue(QJsonObject{{"status", "approved"}})
                                  << "Approved for production" << QColor(0x16, 0xA3, 0x4A) << true;
        QTest::newRow("in review") << QJsonValue(QJsonObject{{"status", "in_review"}}) << "In review"
                                   << QColor(0x1F, 0x5F, 0xE0) << false;
        QTest::newRow("rejected") << QJsonValue(QJsonObject{{"status", "rejected"}}) << "Rejected"
                                  << QColor(0xDC, 0x26, 0x26) << false;
        QTest::newRow("withdrawn") << QJsonValue(QJsonObject{{"status", "withdrawn"}}) << "Approval withdrawn"
                                   << QColor(0xD9, 0x77, 0x06) << false;
        QTest::newRow("no publication")
            << QJsonValue() << "Not published" << QColor(0x8A, 0x94, 0xA6) << false;
        QTest::newRow("not a map") << QJsonValue("approved") << "Not published" << QColor(0x8A, 0x94, 0xA6)
                                   << false;
    }
    void badges() {
        QFETCH(QJsonValue, publication);
        QFETCH(QString, label);
        QFETCH(QColor, foreground);
        QFETCH(bool, approved);
        QJsonObject module{{"id", 1}};
        // An undefined value marks the "no publication" row, so the key is left out entirely
        // rather than stored as null. The "not a map" row does store its value, under the key, as
        // a string.
        if (!publication.isUndefined())
            module.insert("publication", publication);
        QCOMPARE(publicationBadge(module).label, label);
        QCOMPARE(publicationBadge(module).foreground, foreground);
        QCOMPARE(moduleApproved(module), approved);
    }

    // Only JSON numbers are printed. The numeric string "120" gives the same dash as a missing
    // value. A whole real such as 120.0 prints as "120" with no fraction, while 120.5 keeps its
    // fraction.
    void dimTexts_data() {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("missing") << QJsonValue() << "—";
        QTest::newRow("text") << QJsonValue("120") << "—";
        QTest::newRow("whole") << QJsonValue(120) << "120";
        QTest::newRow("whole real") << QJsonValue(120.0) << "120";
        QTest::newRow("fraction") << QJsonValue(120.5) << "120.5";
    }
    void dimTexts() {
        QFETCH(QJsonValue, value);
        QFETCH(QString, text);
        QCOMPARE(dimText(value), text);
    }

    void dimensionBadge() {
        // A publication with no dimension_mode yields a null badge. With a mode present,
        // "parametric" gives text ending in "Parametric", and the unrecognised mode "x" falls
        // through to "Fixed size". The caller owns each returned Badge, so the test wraps it in
        // unique_ptr.
        QVERIFY(!makeDimensionBadge(QJsonObject{{"publication", QJsonObject{{"status", "approved"}}}}));
        std::unique_ptr<Badge> parametric(
            makeDimensionBadge(QJsonObject{{"publication", QJsonObject{{"dimension_mode", "parametric"}}}}));
        QVERIFY(parametric->text().endsWith("Parametric"));
        std::unique_ptr<Badge> fixed(
            makeDimensionBadge(QJsonObject{{"publication", QJsonObject{{"dimension_mode", "x"}}}}));
        QVERIFY(fixed->text().endsWith("Fixed size"));
    }

    // kind() reports which branch the thumb took. A PNG that really exists on disk gives "image",
    // while a listed path that does not exist falls back to "placeholder".
    void thumbs() {
        QTemporaryDir dir;
        const QString png = dir.filePath("p.png");
        QImage image(50, 40, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(png));
        QCOMPARE(ModuleThumb(QJsonObject{{"images", QJsonArray{png}}}, true, 420).kind(), "image");
        QCOMPARE(
            ModuleThumb(QJsonObject{{"images", QJsonArray{dir.filePath("missing.png")}}}, true, 420).kind(),
            "placeholder");
        // With no images, the flag false and no preview factory installed, the thumb is a
        // placeholder.
        QCOMPARE(ModuleThumb(QJsonObject{}, false, 200).kind(), "placeholder");
        // The preview factory is static and shared by every ModuleThumb. Once it is installed, an
        // image-less record with the flag true builds the factory's widget and reports "preview".
        ModuleThumb::setPreviewFactory(
            [](const QJsonObject&, bool, int, QWidget* parent) { return new QLabel("3D", parent); });
        QCOMPARE(ModuleThumb(QJsonObject{}, true, 420).kind(), "preview");
        // Clearing the static factory stops it leaking into later tests that expect placeholders.
        ModuleThumb::setPreviewFactory({});
    }

    void listCard() {
        int taps = 0;
        // A card built with false is dimmed, and its tap callback only counts calls. The approved
        // card below, built with true, gets no graphics effect at all.
        ModuleListCard dimmed(QJsonObject{{"code", "PM-1"}}, false, [&taps] { ++taps; });
        // The opacity effect is looked up on the first child widget that findChild returns.
        auto* effect = dimmed.findChild<QWidget*>()->graphicsEffect();
        QVERIFY(effect);
        QCOMPARE(static_cast<QGraphicsOpacityEffect*>(effect)->opacity(), 0.72);
        ModuleListCard approved(QJsonObject{{"publication", QJsonObject{{"status", "approved"}}}}, true,
                                [] {});
        QVERIFY(!approved.findChild<QWidget*>()->graphicsEffect());
        // No code or name: empty lines, never "null".
        for (QLabel* l : approved.findChildren<QLabel*>())
            QVERIFY(!l->text().contains("null"));
        // Both cards are given a size so that the click at (10, 10) falls inside the dimmed card.
        // The tap count of 1 shows that a dimmed card still responds to clicks.
        approved.resize(300, 90);
        dimmed.resize(300, 90);
        QTest::mouseClick(&dimmed, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(taps, 1);
    }

    // With a count of 0, the progress widget stays hidden even after its host is shown. isVisible
    // also checks the widget's ancestors, which is why the host must be shown for this check to
    // mean anything.
    void filesProgressHiddenWithoutDownloads() {
        QWidget host;
        auto* progress = new CatalogFilesProgress(0, &host);
        host.show();
        QVERIFY(!progress->isVisible());
    }
};

QTEST_MAIN(ModuleCardsTest)
#include "module_cards_test.moc"
