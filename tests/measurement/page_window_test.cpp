// The page numbers of the catalogue's pager.

#include "measurement/page_window.h"

#include <QTest>

// Registers the list-of-optional type with Qt's meta-type system, so that `addColumn` and `QFETCH`
// can carry the expected windows as test data.
Q_DECLARE_METATYPE(QList<std::optional<int>>)

class PageWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pageWindow_data() {
        using W = QList<std::optional<int>>;
        // An empty optional stands for a gap (an ellipsis) between page numbers in the expected
        // windows.
        const std::optional<int> gap;
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("count");
        QTest::addColumn<W>("expected");
        QTest::newRow("one page") << 1 << 1 << W{1};
        // The rows show the pattern: with seven pages or fewer every page is listed. Otherwise the
        // first and last pages stay, and so do the current page and its neighbours. Current 5 of
        // 10 gives 1, gap, 4, 5, 6, gap, 10. Near either edge, four pages are shown at that edge.
        QTest::newRow("seven pages") << 4 << 7 << W{1, 2, 3, 4, 5, 6, 7};
        QTest::newRow("start") << 1 << 10 << W{1, 2, 3, 4, gap, 10};
        QTest::newRow("third") << 3 << 10 << W{1, 2, 3, 4, gap, 10};
        QTest::newRow("middle") << 5 << 10 << W{1, gap, 4, 5, 6, gap, 10};
        QTest::newRow("end") << 10 << 10 << W{1, gap, 7, 8, 9, 10};
        QTest::newRow("near end") << 8 << 10 << W{1, gap, 7, 8, 9, 10};
        QTest::newRow("no pages") << 1 << 0 << W{};
    }
    void pageWindow() {
        QFETCH(int, current);
        QFETCH(int, count);
        QFETCH(QList<std::optional<int>>, expected);
        // The global qualifier is needed because the test slot `pageWindow` hides the free
        // function of the same name.
        QCOMPARE(::pageWindow(current, count), expected);
    }
};

QTEST_APPLESS_MAIN(PageWindowTest)
#include "page_window_test.moc"
