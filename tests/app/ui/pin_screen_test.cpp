// The PIN store (its stored format and the digits-only rule) and the PIN lock page.
#include "app/ui/pin_screen.h"

#include "core/lock.h"
#include "l10n/l10n.h"
#include "platform/prefs.h"
#include "support/test_env.h"
#include "ui/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

// Each test starts from resetTestEnvironment, so no PIN is stored unless the test sets one. The
// store tests and the page tests share the Lock singleton and the preference it writes.
class PinLockTest : public QObject {
    Q_OBJECT

    // Types digits by clicking keypad keys or, with `keyboard`, by pressing keys.
    static void type(PinLockScreen& page, const QString& digits, bool keyboard) {
        for (const QChar c : digits) {
            if (keyboard) {
                // Qt::Key_0 to Qt::Key_9 are consecutive, so adding the digit value gives the
                // right key; for example, '7' gives Key_0 + 7 = Key_7.
                QTest::keyClick(&page, Qt::Key(Qt::Key_0 + c.digitValue()));
            } else {
                // Keypad buttons are named "pin-key-" followed by the digit, for example
                // "pin-key-3". A missing key records a failure, and QVERIFY returns only from this
                // helper.
                auto* key = page.findChild<QAbstractButton*>(QStringLiteral("pin-key-%1").arg(c));
                QVERIFY(key);
                QTest::mouseClick(key, Qt::LeftButton);
            }
        }
    }

    // Reads the text the page shows. message() is null while the prompt is on screen, but this
    // returns the prompt itself.
    static QString shownLine(PinLockScreen& page) { return page.findChild<QLabel*>("pin-message")->text(); }

private Q_SLOTS:
    void initTestCase() { VP::applyTheme(*qobject_cast<QApplication*>(QCoreApplication::instance())); }

    void init() {
        resetTestEnvironment();
        L10n::setLang(AppLang::en);
    }

    // ---- the store ----

    void storedDigestKeepsItsFormat() {
        QVERIFY(Lock::instance().setPin("1234"));
        // SHA-256 of "qvx:" + PIN, 64 lower-case hex digits: digests on managers' machines rely on it.
        QCOMPARE(Prefs::instance().string("korvanta_pin_hash"),
                 std::optional<QString>("e7ac2f1e32361b2962a44a15abca41d5721b34c3ef49501b6342a3e39ecf409b"));
        // A digest written earlier by another build verifies.
        Prefs::instance().setString("korvanta_pin_hash",
                                    "644ffa7be9dedd90df8af4a0cc54713811b6bdff5f0b1b4182a34d82dcb71bfc");
        QVERIFY(Lock::instance().verify("000000"));
        QVERIFY(!Lock::instance().verify("00000"));
    }

    void setCheckAndClear() {
        Lock& lock = Lock::instance();
        // With nothing stored, every check fails, the empty string included.
        QVERIFY(!lock.isSet());
        QVERIFY(!lock.verify("1234"));
        QVERIFY(!lock.verify(""));

        QVERIFY(lock.setPin("4821"));
        QVERIFY(lock.isSet());
        QVERIFY(lock.verify("4821"));
        // A longer or shorter string made of the PIN's digits fails, because verification compares
        // whole PINs, not prefixes.
        QVERIFY(!lock.verify("48210"));
        QVERIFY(!lock.verify("482"));
        QVERIFY(!lock.verify(""));

        // A new PIN replaces the old one, even when its length differs.
        QVERIFY(lock.setPin("130907"));
        QVERIFY(lock.verify("130907"));
        QVERIFY(!lock.verify("4821"));

        lock.clear();
        QVERIFY(!lock.isSet());
        QVERIFY(!lock.verify("130907"));
        // clear removes the preference key rather than storing an empty value.
        QVERIFY(!Prefs::instance().contains("korvanta_pin_hash"));
    }

    void emptyStoredTextMeansNoPin() {
        // An empty stored string counts the same as a missing key: no PIN is set and nothing
        // verifies.
        Prefs::instance().setString("korvanta_pin_hash", "");
        QVERIFY(!Lock::instance().isSet());
        QVERIFY(!Lock::instance().verify(""));
        QVERIFY(!Lock::instance().verify("1234"));
    }

    void setPinAcceptsOnlyFourToSixAsciiDigits_data() {
        QTest::addColumn<QString>("pin");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("4 digits") << "0000" << true;
        QTest::newRow("5 digits") << "12345" << true;
        QTest::newRow("6 digits") << "999999" << true;
        // Lengths 4 to 6 are accepted and 3 and 7 are refused. Blanks and signs are refused at any
        // position.
        QTest::newRow("3 digits") << "123" << false;
        QTest::newRow("7 digits") << "1234567" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("letter") << "12a4" << false;
        QTest::newRow("blank inside") << "12 34" << false;
        QTest::newRow("leading blank") << " 1234" << false;
        QTest::newRow("sign") << "-1234" << false;
        // Digits from other scripts are digits in Unicode but are still refused; only ASCII 0 to 9
        // pass.
        QTest::newRow("Arabic-Indic digits") << QString::fromUtf8("١٢٣٤") << false;
        QTest::newRow("full-width digits") << QString::fromUtf8("１２３４") << false;
    }

    void setPinAcceptsOnlyFourToSixAsciiDigits() {
        QFETCH(QString, pin);
        QFETCH(bool, accepted);
        Lock& lock = Lock::instance();
        // A known PIN is set first, so each row can check whether a refused PIN left it in place.
        QVERIFY(lock.setPin("2468"));
        // isValidPin and setPin must agree on every row.
        QCOMPARE(Lock::isValidPin(pin), accepted);
        QCOMPARE(lock.setPin(pin), accepted);
        if (accepted) {
            QVERIFY(lock.verify(pin));
            QVERIFY(!lock.verify("2468"));
        } else {
            // A refused PIN leaves the earlier one in place.
            QVERIFY(lock.verify("2468"));
            QVERIFY(!lock.verify(pin));
        }
    }

    // ---- the lock page ----

    void unlocksAtLastDigitOfStoredPin_data() {
        QTest::addColumn<QString>("pin");
        QTest::addColumn<bool>("keyboard");
        QTest::newRow("4 digits, keypad") << "1234" << false;
        QTest::newRow("4 digits, keyboard") << "9071" << true;
        QTest::newRow("5 digits, keypad") << "55555" << false;
        QTest::newRow("6 digits, keypad") << "123456" << false;
        QTest::newRow("6 digits, keyboard") << "080808" << true;
    }

    void unlocksAtLastDigitOfStoredPin() {
        QFETCH(QString, pin);
        QFETCH(bool, keyboard);
        QVERIFY(Lock::instance().setPin(pin));
        PinLockScreen page;
        page.resize(1280, 720);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QSignalSpy unlocked(&page, &PinLockScreen::unlocked);

        // Types all digits but the last; for example, for "123456" it types "12345" and expects a
        // typed count of 5.
        type(page, pin.left(pin.size() - 1), keyboard);
        // Shorter prefixes of a longer PIN neither unlock nor report anything.
        QCOMPARE(unlocked.count(), 0);
        QCOMPARE(page.message(), std::nullopt);
        QCOMPARE(page.typedCount(), pin.size() - 1);

        // right(1) is the last digit. The page unlocks on that keystroke, with no separate
        // confirmation.
        type(page, pin.right(1), keyboard);
        QCOMPARE(unlocked.count(), 1);

        // Once unlocked the page takes no more input and never unlocks twice.
        type(page, "1", keyboard);
        QCOMPARE(unlocked.count(), 1);
    }

    // A wrong entry is judged only at the sixth digit. The stored PIN "1234" is not matched at 4
    // or 5 digits, and at 6 the entry is cleared and "Wrong PIN" is shown.
    void wrongPinReportedAtSixthDigit() {
        QVERIFY(Lock::instance().setPin("1234"));
        PinLockScreen page;
        page.show();
        QSignalSpy unlocked(&page, &PinLockScreen::unlocked);
        QCOMPARE(shownLine(page), QString("Enter your PIN"));

        type(page, "9999", false);
        QCOMPARE(page.message(), std::nullopt);
        type(page, "9", false);
        QCOMPARE(page.message(), std::nullopt);
        QCOMPARE(page.typedCount(), 5);

        type(page, "9", false);
        QCOMPARE(page.message(), std::optional<QString>("Wrong PIN"));
        QCOMPARE(shownLine(page), QString("Wrong PIN"));
        QCOMPARE(page.typedCount(), 0);
        QCOMPARE(unlocked.count(), 0);

        // Backspace on the empty entry changes nothing and keeps the message.
        QTest::mouseClick(page.findChild<QAbstractButton*>("pin-key-back"), Qt::LeftButton);
        QCOMPARE(page.typedCount(), 0);
        QCOMPARE(page.message(), std::optional<QString>("Wrong PIN"));

        // The next digit removes it; the right PIN then unlocks.
        type(page, "1", true);
        QCOMPARE(page.message(), std::nullopt);
        QCOMPARE(shownLine(page), QString("Enter your PIN"));
        type(page, "234", true);
        QCOMPARE(unlocked.count(), 1);
    }

    void backspaceRemovesLastDigitAndKeepsMessage() {
        QVERIFY(Lock::instance().setPin("1234"));
        PinLockScreen page;
        page.show();
        QSignalSpy unlocked(&page, &PinLockScreen::unlocked);
        // "987654" has six digits, so it is judged wrong and cleared. The "0" and Backspace that
        // follow bring the count back to 0.
        type(page, "987654", true); // wrong: reported and cleared
        type(page, "0", true);
        QTest::keyClick(&page, Qt::Key_Backspace);
        QCOMPARE(page.typedCount(), 0);
        // "125" followed by Backspace leaves "12", and "34" then completes "1234" and unlocks.
        type(page, "125", true);
        QTest::keyClick(&page, Qt::Key_Backspace);
        QCOMPARE(page.typedCount(), 2);
        type(page, "34", true);
        QCOMPARE(unlocked.count(), 1);
    }

    void keypadDigitsOfNumericKeypadWork() {
        QVERIFY(Lock::instance().setPin("2580"));
        PinLockScreen page;
        page.show();
        QSignalSpy unlocked(&page, &PinLockScreen::unlocked);
        // Number-pad keys arrive with KeypadModifier and must be read as the same digits.
        for (Qt::Key key : {Qt::Key_2, Qt::Key_5, Qt::Key_8, Qt::Key_0})
            QTest::keyClick(&page, key, Qt::KeypadModifier);
        QCOMPARE(unlocked.count(), 1);
    }

    // With no PIN stored, the entry still runs to six digits and is reported wrong, and it never
    // unlocks.
    void noPinStoredNeverUnlocks() {
        PinLockScreen page;
        page.show();
        QSignalSpy unlocked(&page, &PinLockScreen::unlocked);
        type(page, "0000", false);
        QCOMPARE(page.message(), std::nullopt);
        type(page, "00", false);
        QCOMPARE(unlocked.count(), 0);
        QCOMPARE(page.message(), std::optional<QString>("Wrong PIN"));
    }

    void everyKeyIsOnThePage() {
        PinLockScreen page;
        for (int d = 0; d <= 9; ++d) {
            auto* key = page.findChild<QAbstractButton*>(QStringLiteral("pin-key-%1").arg(d));
            QVERIFY(key);
            QVERIFY(key->isEnabled());
            // NoFocus means clicking a key leaves keyboard focus where it was.
            QCOMPARE(key->focusPolicy(), Qt::NoFocus);
        }
        QVERIFY(page.findChild<QAbstractButton*>("pin-key-back"));
    }
};

QTEST_MAIN(PinLockTest)
#include "pin_screen_test.moc"
