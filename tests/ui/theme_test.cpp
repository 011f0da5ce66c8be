// The theme's input borders and brand mark as drawn, and the one-at-a-time toasts.
#include "ui/theme.h"

#include "support/test_env.h"
#include "ui/brand_mark.h"
#include "ui/toast.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

// Every test gets a fresh 900×600 window that is shown and exposed before it runs and destroyed
// after it. The theme is applied once for the whole run because it is application-wide.
class ThemeToastTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> window;

    // Only visible children named "toast" are counted, so a replaced toast that is hidden but not
    // yet deleted does not show up as a second one.
    static QList<QWidget*> toastsIn(QWidget* w) {
        QList<QWidget*> shown;
        for (QWidget* t : w->findChildren<QWidget*>("toast"))
            if (t->isVisible())
                shown << t;
        return shown;
    }

private Q_SLOTS:
    void initTestCase() {
        resetTestEnvironment();
        // The cast assumes the test application is a QApplication, which the widget checks below
        // need in any case.
        VP::applyTheme(*qobject_cast<QApplication*>(QCoreApplication::instance()));
    }

    void init() {
        window = std::make_unique<QWidget>();
        window->resize(900, 600);
        window->show();
        // Waiting for exposure makes geometry, grabs and toast positions reflect a real on-screen
        // window.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    // Toasts are parented to the window, so destroying it removes any toast a test left behind.
    void cleanup() { window.reset(); }

    // ---- theme ----

    void textFieldBorderByState_data() {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<bool>("error");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<qreal>("width");
        // Focus only thickens the line to 2.0. An error replaces the colour whether or not the
        // field has focus. Disabled uses the lighter grey at the normal width.
        QTest::newRow("default") << true << false << false << QColor("#9AA5B6") << 1.2;
        QTest::newRow("disabled") << false << false << false << QColor("#CFD5E0") << 1.2;
        QTest::newRow("focused") << true << true << false << QColor("#1F5FE0") << 2.0;
        QTest::newRow("error") << true << false << true << QColor("#DC2626") << 1.2;
        QTest::newRow("focused with error") << true << true << true << QColor("#DC2626") << 2.0;
    }

    void textFieldBorderByState() {
        QFETCH(bool, enabled);
        QFETCH(bool, focused);
        QFETCH(bool, error);
        QFETCH(QColor, color);
        QFETCH(qreal, width);
        const VP::FieldBorder b = VP::textFieldBorder(enabled, focused, error);
        QCOMPARE(b.color, color);
        QCOMPARE(b.width, width);
        // The corner radius stays 10 in every state of the table.
        QCOMPARE(b.radius, 10.0);
    }

    // fieldOutline is a separate path from textFieldBorder: its focused width is 1.6, not 2.0,
    // while the colours match.
    void fieldOutlineDiffersWithFocus() {
        QCOMPARE(VP::fieldOutline(false), VP::fieldBorder(QColor("#9AA5B6"), 1.2));
        QCOMPARE(VP::fieldOutline(true), VP::fieldBorder(QColor("#1F5FE0"), 1.6));
    }

    // The application style really draws those borders on a plain QLineEdit.
    void lineEditDrawnWithThemeBorder_data() {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("error");
        QTest::addColumn<QColor>("color");
        QTest::newRow("default") << true << false << QColor("#9AA5B6");
        QTest::newRow("disabled") << false << false << QColor("#CFD5E0");
        QTest::newRow("error") << true << true << QColor("#DC2626");
    }

    void lineEditDrawnWithThemeBorder() {
        QFETCH(bool, enabled);
        QFETCH(bool, error);
        QFETCH(QColor, color);
        // The edit is parented to the window, so cleanup deletes it.
        auto* edit = new QLineEdit(window.get());
        edit->setGeometry(20, 20, 240, 50);
        edit->setEnabled(enabled);
        // The error flag is set before the widget is shown, so the first paint already uses the
        // error colour.
        VP::setFieldError(edit, error);
        edit->show();
        // The edit is 240×50, so (0,25) is the middle of the left edge, (3,25) is just inside the
        // fill, and (120,0) is the middle of the top edge.
        const QImage img = edit->grab().toImage();
        // Middle of the left edge: the border line; just inside: the white fill.
        QCOMPARE(img.pixelColor(0, 25).name(), color.name());
        QCOMPARE(img.pixelColor(3, 25).name(), QString("#ffffff"));
        QCOMPARE(img.pixelColor(120, 0).name(), color.name());
    }

    void brandMarkGeometry() {
        // For a 32-pixel mark, the expected 8 and 19.84 equal a quarter and 0.62 of the side.
        BrandMark small(32);
        QCOMPARE(small.cornerRadius(), 8.0);
        QCOMPARE(small.letterSize(), 19.84);
        QCOMPARE(small.size(), QSize(32, 32));

        BrandMark big(96);
        const QImage img = big.grab().toImage();
        // Rounded corner: nothing at the very corner; the gradient runs from blue to violet.
        QCOMPARE(img.pixelColor(0, 0).alpha(), 0);
        // Both samples are 12 pixels in from opposite corners. That is inside the rounded square
        // but away from the letter, so they read the two ends of the gradient.
        const QColor nearStart = img.pixelColor(12, 12);
        const QColor nearEnd = img.pixelColor(83, 83);
        QVERIFY(nearStart.blue() > 200 && nearStart.red() < 60);
        QVERIFY(nearEnd.red() > nearStart.red() + 40);
        // The letter is white and centred in the square.
        QRect letter;
        // The bounding box of every pure-white pixel gives the extent of the letter. Its centre
        // must lie within 2 pixels of 48, the middle of the 96-pixel square.
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixelColor(x, y).name() == "#ffffff")
                    letter |= QRect(x, y, 1, 1);
        QVERIFY(!letter.isEmpty());
        QVERIFY(qAbs(letter.center().x() - 48) <= 2);
        QVERIFY(qAbs(letter.center().y() - 48) <= 2);
        // Requiring more than 0.6 of letterSize rules out a letter drawn far smaller than its
        // nominal size.
        QVERIFY(letter.height() > 0.6 * big.letterSize());
    }

    // ---- toasts ----

    void newToastReplacesOldAtOnce() {
        // Toast::current() returns the toast that was just shown, or null when there is none.
        Toast::show(window.get(), "Saved", ToastType::success);
        QPointer<QWidget> first = Toast::current();
        QVERIFY(first);
        QCOMPARE(first->property("text").toString(), QString("Saved"));

        Toast::show(window.get(), "Could not save", ToastType::error);
        QPointer<QWidget> second = Toast::current();
        QVERIFY(second && second != first);
        // The first is off screen at once (no closing animation) and then destroyed with its timer.
        QVERIFY(!first || !first->isVisible());
        QCOMPARE(toastsIn(window.get()), QList<QWidget*>{second.data()});
        // QTRY keeps the event loop running, so a deferred deletion can complete within the
        // default timeout.
        QTRY_VERIFY(first.isNull());
        QCOMPARE(second->property("toastType").toInt(), int(ToastType::error));
    }

    void toastSitsTopRightAndClosesAfterItsTime() {
        Toast::show(window.get(), "Order created", ToastType::info);
        QPointer<QWidget> toast = Toast::current();
        QVERIFY(toast);
        QCOMPARE(toast->parentWidget(), window.get());
        auto* timer = toast->findChild<QTimer*>("toast-timer");
        QVERIFY(timer && timer->isActive());
        // A toast lives for 3000 ms unless it is clicked.
        QCOMPARE(timer->interval(), 3000);
        // The position is polled, because it may only settle after the event loop has run once.
        QTRY_VERIFY(toast->geometry().right() <= window->width());
        QVERIFY(toast->geometry().left() > window->width() / 2);
        QVERIFY(toast->geometry().top() < 40);

        // Drive the timer instead of waiting three seconds.
        timer->start(0);
        QTRY_VERIFY(toast.isNull());
        QCOMPARE(Toast::current(), nullptr);
    }

    void clickClosesOnce() {
        Toast::show(window.get(), "Hint", ToastType::info);
        QPointer<QWidget> toast = Toast::current();
        QTest::qWait(300);
        QTest::mouseClick(toast, Qt::LeftButton, {}, QPoint(toast->width() / 2, toast->height() / 2));
        // The first click starts closing, so the toast still exists here. The second click lands
        // while it is closing and must not close it a second time or leave current() dangling.
        QVERIFY(toast); // plays the closing animation first
        QTest::mouseClick(toast, Qt::LeftButton, {}, QPoint(toast->width() / 2, toast->height() / 2));
        QTRY_VERIFY(toast.isNull());
        QCOMPARE(Toast::current(), nullptr);
    }

    void closingToastDoesNotForgetItsSuccessor() {
        Toast::show(window.get(), "First", ToastType::info);
        QPointer<QWidget> first = Toast::current();
        // The first toast starts closing, and a second one is shown at once while that close is
        // still running.
        QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(first->width() / 2, first->height() / 2));
        Toast::show(window.get(), "Second", ToastType::success);
        QPointer<QWidget> second = Toast::current();
        // After 400 ms the first toast has finished closing and been deleted. Its close must not
        // have cleared current(), which now points at the second toast.
        QTest::qWait(400);
        QVERIFY(first.isNull());
        QCOMPARE(Toast::current(), second.data());
        QVERIFY(second->isVisible());
    }

    void toastWithoutWindowIsDropped() {
        // With no host window, nothing is created and current() stays null.
        Toast::show(nullptr, "Nowhere", ToastType::error);
        QCOMPARE(Toast::current(), nullptr);
    }

    void toastFollowsWindowWidth() {
        Toast::show(window.get(), "Follows the corner", ToastType::info);
        QPointer<QWidget> toast = Toast::current();
        QTRY_VERIFY(toast->geometry().right() <= window->width());
        const int gapBefore = window->width() - toast->geometry().right();
        window->resize(1200, 600);
        // The comparison is made without waiting, so the toast must move back to the same gap from
        // the right edge during the resize itself.
        QCOMPARE(window->width() - toast->geometry().right(), gapBefore);
    }

    void longTextWrapsWithinMaximumWidth() {
        // 300 characters of text. The width stays capped at 460 while the height grows past 100,
        // which shows the text wrapped rather than widened the toast.
        Toast::show(window.get(), QString("word ").repeated(60), ToastType::info);
        QWidget* toast = Toast::current();
        // 420 card plus the room for its shadow on both sides.
        QVERIFY(toast->width() <= 420 + 40);
        QVERIFY(toast->height() > 100);
    }
};

QTEST_MAIN(ThemeToastTest)
#include "theme_test.moc"
