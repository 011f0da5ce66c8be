// The small shared views: card, state message, inline error strip, pill, thin progress, skeleton.

#include "core/status_vocab.h"
#include "l10n/l10n.h"
#include "support/test_env.h"
#include "ui/elided_label.h"
#include "ui/glyphs.h"
#include "ui/inline_error.h"
#include "ui/pill.h"
#include "ui/skeleton_box.h"
#include "ui/state_message.h"
#include "ui/status_pill.h"
#include "ui/thin_progress.h"
#include "ui/vp_card.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Contains HTML tags and an ampersand, so any label that interpreted rich text would show
// something different from the raw string.
const QString kMarkup = QStringLiteral("<b>bold</b> & <i>x</i>");

// Renders a widget on white, as it looks inside a card.
QImage renderOnWhite(QWidget* w) {
    // Filling with white and passing only DrawChildren, without DrawWindowBackground, means only
    // what the widget itself paints differs from white.
    QImage img(w->size(), QImage::Format_ARGB32);
    img.fill(Qt::white);
    w->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    return img;
}

// Returns true only when every pixel of column x is pure white. x must lie within the image width.
bool columnIsBlank(const QImage& img, int x) {
    for (int y = 0; y < img.height(); ++y) {
        if (img.pixelColor(x, y) != QColor(Qt::white))
            return false;
    }
    return true;
}

} // namespace

// init switches back to English before each test, because some tests change the language to
// Russian.
class ViewsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { resetTestEnvironment(); }
    void init() { L10n::setLang(AppLang::en); }

    // The button passed in must be reparented into the message. Labels with empty text are
    // skipped, since an unused subtitle slot has nothing to format.
    void everyLabelShowsPlainText() {
        auto* button = new QPushButton(QStringLiteral("Reload"));
        StateMessage message(glyphIcon(Glyph::inbox), kMarkup, kMarkup, button);
        InlineError error(kMarkup);
        const QList<QLabel*> labels = message.findChildren<QLabel*>() + error.findChildren<QLabel*>();
        // At least three labels must be found, so the plain-text check covers more than a single
        // label.
        QVERIFY(labels.size() >= 3);
        for (QLabel* label : labels) {
            if (!label->text().isEmpty())
                QCOMPARE(label->textFormat(), Qt::PlainText);
        }
        QCOMPARE(message.title(), kMarkup);
        QCOMPARE(message.subtitle(), kMarkup);
        QCOMPARE(button->parentWidget(), &message);
    }

    void stateMessageSubtitleOnlyWhenGiven() {
        // The message is built without a subtitle. The loop takes the last label with empty text
        // as the subtitle slot.
        StateMessage message(glyphIcon(Glyph::info), QStringLiteral("Nothing here"));
        message.show();
        QLabel* subtitle = nullptr;
        for (QLabel* label : message.findChildren<QLabel*>()) {
            if (label->text().isEmpty())
                subtitle = label;
        }
        QVERIFY(subtitle);
        QVERIFY(!subtitle->isVisible());
        // A non-empty subtitle shows the label, and an empty one hides it again.
        message.setSubtitle(QStringLiteral("Try another filter"));
        QVERIFY(subtitle->isVisible());
        message.setSubtitle(QString());
        QVERIFY(!subtitle->isVisible());
    }

    void inlineErrorText() {
        InlineError error(QStringLiteral("timeout"));
        // In English the message gets a fixed prefix. The Russian case compares against the same
        // translation key with "msg" filled in, so no translated text is hard-coded.
        QCOMPARE(error.text(), QStringLiteral("Could not refresh: timeout"));
        QCOMPARE(error.retryButton()->text(), QStringLiteral("Retry"));
        L10n::setLang(AppLang::ru);
        InlineError ru(QStringLiteral("x"));
        QCOMPARE(ru.text(),
                 l10n::tr(QStringLiteral("c.refreshFailed"), {{QStringLiteral("msg"), QStringLiteral("x")}}));
        QCOMPARE(ru.retryButton()->text(), l10n::tr(QStringLiteral("c.retry")));
    }

    void inlineErrorShortensALongMessageOnOneLine() {
        QWidget host;
        auto* column = new QVBoxLayout(&host);
        // A newline plus 300 'w' characters cannot fit in a 360-pixel host, which forces eliding.
        const QString longMessage = QStringLiteral("The server said:\n") + QString(300, QLatin1Char('w'));
        auto* error = new InlineError(longMessage);
        column->addWidget(error);
        host.resize(360, 80);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        auto* label = error->findChild<ElidedLabel*>();
        QVERIFY(label);
        // The label shows one line ending in an ellipsis. The retry button stays visible and
        // inside the strip's width.
        QVERIFY(label->text().endsWith(QStringLiteral("…")));
        QVERIFY(!label->text().contains(QLatin1Char('\n')));
        QVERIFY(error->width() <= 360);
        QVERIFY(error->retryButton()->isVisible());
        QVERIFY(error->retryButton()->geometry().right() <= error->width());
        // The tool tip carries the whole message, escaped so that it cannot turn into markup.
        error->setMessage(kMarkup + QString(300, QLatin1Char('w')));
        QVERIFY(label->toolTip().contains(QStringLiteral("&lt;b&gt;bold&lt;/b&gt;")));
        // A short message is shown whole and has no tool tip.
        error->setMessage(QStringLiteral("offline"));
        QCOMPARE(label->text(), QStringLiteral("Could not refresh: offline"));
        QVERIFY(label->toolTip().isEmpty());
    }

    void inlineErrorRetry() {
        int runs = 0;
        // One click runs the callback once and emits retryRequested once.
        InlineError error(QStringLiteral("x"), [&runs] { ++runs; });
        QSignalSpy spy(&error, &InlineError::retryRequested);
        QTest::mouseClick(error.retryButton(), Qt::LeftButton);
        QCOMPARE(runs, 1);
        QCOMPARE(spy.count(), 1);
    }

    void inlineErrorRetryMayDeleteTheStrip() {
        // A retry that rebuilds the view deletes the strip from inside its own click.
        QPointer<InlineError> error;
        // The callback deletes the strip while its own click is still being handled. The click
        // must return without touching the deleted object, and the QPointer then reads null.
        error = new InlineError(QStringLiteral("x"), [&error] { delete error.data(); });
        QTest::mouseClick(error->retryButton(), Qt::LeftButton);
        QVERIFY(error.isNull());
    }

    void pillKeepsLeftWhenGivenMoreRoom() {
        // The pill is given 100 pixels more than its hint. Column 2 has ink and column hint+2 is
        // blank, so it draws at hint width on the left instead of stretching or centring.
        Pill pill(QStringLiteral("Ready"), QColor(0x16A34A));
        const QSize hint = pill.sizeHint();
        pill.resize(hint.width() + 100, hint.height() + 20);
        const QImage img = renderOnWhite(&pill);
        QVERIFY(!columnIsBlank(img, 2));
        QVERIFY(columnIsBlank(img, hint.width() + 2));
        QCOMPARE(pill.shownText(), pill.text());
    }

    void pillShrinksToItsRoom() {
        QWidget host;
        auto* row = new QHBoxLayout(&host);
        // Zero margins give the pill the host's full width: 300 pixels at first, then 70.
        row->setContentsMargins(0, 0, 0, 0);
        auto* pill = new Pill(QStringLiteral("Manager approval"), QColor(0x1F5FE0));
        row->addWidget(pill);
        host.setFixedSize(300, 40);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QCOMPARE(pill->width(), pill->sizeHint().width());
        QCOMPARE(pill->shownText(), pill->text());

        // At 70 pixels the text is elided. minimumSizeHint is narrower than sizeHint, which lets
        // the layout shrink the pill, but the height stays the same.
        host.setFixedSize(70, 40);
        QTRY_VERIFY(pill->width() <= 70);
        QVERIFY(pill->shownText().endsWith(QStringLiteral("…")));
        QVERIFY(pill->minimumSizeHint().width() < pill->sizeHint().width());
        QCOMPARE(pill->minimumSizeHint().height(), pill->sizeHint().height());
        // The text is drawn as it came: no markup is interpreted.
        pill->setText(kMarkup);
        QCOMPARE(pill->text(), kMarkup);
    }

    void pillCompactIsSmaller() {
        Pill normal(QStringLiteral("Ready"), QColor(0x16A34A), glyphIcon(Glyph::check));
        // The fourth argument set to true builds the compact pill. Both of its hint dimensions are
        // smaller, and leaving out the icon also saves width.
        Pill compact(QStringLiteral("Ready"), QColor(0x16A34A), glyphIcon(Glyph::check), true);
        QVERIFY(compact.sizeHint().height() < normal.sizeHint().height());
        QVERIFY(compact.sizeHint().width() < normal.sizeHint().width());
        Pill noIcon(QStringLiteral("Ready"), QColor(0x16A34A));
        QVERIFY(noIcon.sizeHint().width() < normal.sizeHint().width());
    }

    void statusPillCarriesLabelAndColour() {
        // A known status code yields its Russian label and its own colour. An unknown code is
        // shown as the raw code in 0x1F5FE0. The caller owns the returned widget, so it is held in
        // a unique_ptr.
        L10n::setLang(AppLang::ru);
        std::unique_ptr<QWidget> widget(statusPill(QStringLiteral("in_production")));
        auto* pill = qobject_cast<Pill*>(widget.get());
        QVERIFY(pill);
        QCOMPARE(pill->text(), QStringLiteral("В печати"));
        QCOMPARE(pill->color(), QColor(0x2563EB));
        std::unique_ptr<QWidget> unknown(statusPill(QStringLiteral("archived")));
        QCOMPARE(qobject_cast<Pill*>(unknown.get())->text(), QStringLiteral("archived"));
        QCOMPARE(qobject_cast<Pill*>(unknown.get())->color(), QColor(0x1F5FE0));
    }

    void thinProgressKeepsItsHeightAndAnimatesOnlyWhenNeeded() {
        QWidget host;
        auto* column = new QVBoxLayout(&host);
        // When idle, the bar keeps its 2-pixel height, does not animate and draws nothing, so
        // columns 0 and 100 stay white.
        auto* progress = new ThinProgress(false);
        column->addWidget(progress);
        column->addStretch();
        host.resize(200, 50);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QCOMPARE(progress->height(), 2);
        QVERIFY(!progress->isAnimating());
        QImage idle = renderOnWhite(progress);
        QVERIFY(columnIsBlank(idle, 0) && columnIsBlank(idle, 100));

        // Turning it on keeps the height at 2, so the layout does not jump, and starts the
        // animation.
        progress->setActive(true);
        QCOMPARE(progress->height(), 2);
        QVERIFY(progress->isAnimating());
        const QImage running = renderOnWhite(progress);
        QVERIFY(!columnIsBlank(running, 100)); // the track at least

        // Hiding stops the animation even while active, and showing resumes it. setActive(false)
        // stops it and still leaves the height at 2.
        progress->hide();
        QVERIFY(!progress->isAnimating());
        progress->show();
        QVERIFY(progress->isAnimating());
        progress->setActive(false);
        QVERIFY(!progress->isAnimating());
        QCOMPARE(progress->height(), 2);
    }

    void skeletonBoxSizes() {
        QWidget host;
        auto* column = new QVBoxLayout(&host);
        // The first box is fixed at 80×14. The box given std::nullopt as width keeps its height of
        // 20 but stretches across the 300-pixel host.
        auto* fixed = new SkeletonBox(80, 14, 6);
        auto* stretch = new SkeletonBox(std::nullopt, 20);
        column->addWidget(fixed);
        column->addWidget(stretch);
        host.resize(300, 100);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QCOMPARE(fixed->size(), QSize(80, 14));
        QCOMPARE(stretch->height(), 20);
        QVERIFY(stretch->width() > 200);
        const QImage img = renderOnWhite(fixed);
        // (40,7) is the centre of the 80×14 box and must show the fill colour.
        QCOMPARE(img.pixelColor(40, 7), QColor(0xF0F3F8));
    }

    void cardHoldsItsChildWithPadding() {
        // A padding of 20 places the child's top-left corner at (20,20).
        VpCard card(new QLabel(QStringLiteral("inside")), 20);
        card.resize(200, 100);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        QPointer<QWidget> first = card.child();
        QCOMPARE(first->geometry().topLeft(), QPoint(20, 20));
        auto* second = new QLabel(QStringLiteral("replacement"));
        // setChild swaps in the new child. The old one is deleted later by the event loop, hence
        // the QTRY on the QPointer.
        card.setChild(second);
        QCOMPARE(card.child(), second);
        QTRY_VERIFY(first.isNull());
        const QImage img = renderOnWhite(&card);
        // Row 0 at x=100 is the top border line, and (100,50) is inside the white fill.
        QCOMPARE(img.pixelColor(100, 0), QColor(0xE5E8EE));   // the border on the top edge
        QCOMPARE(img.pixelColor(100, 50), QColor(Qt::white)); // the fill
    }

    void cardDecorationStyleSheet() {
        const CardDecoration d = vpCardDecoration(12);
        QCOMPARE(d.fill, QColor(Qt::white));
        QCOMPARE(d.border, QColor(0xE5E8EE));
        QCOMPARE(d.radius, 12.0);
        // The radius passed in appears in the style sheet as whole pixels.
        QVERIFY(d.styleSheet().contains(QStringLiteral("border-radius: 12px")));
    }

    // Not a check: writes pictures of the views for a person to look at, when asked to.
    void gallery() {
        // Without the environment variable the test is skipped. mkpath also creates any missing
        // parent folders.
        const QString dir = qEnvironmentVariable("KORVANTA_GALLERY_DIR");
        if (dir.isEmpty())
            QSKIP("set KORVANTA_GALLERY_DIR to write pictures of the views");
        QDir().mkpath(dir);

        QWidget page;
        // With autoFillBackground and the Window colour set, the grab paints the page background
        // instead of leaving it transparent.
        page.setAutoFillBackground(true);
        QPalette pal = page.palette();
        pal.setColor(QPalette::Window, QColor(0xFBFCFD));
        page.setPalette(pal);
        auto* column = new QVBoxLayout(&page);
        column->setContentsMargins(24, 24, 24, 24);
        column->setSpacing(16);

        auto* progress = new ThinProgress(true);
        column->addWidget(progress);
        column->addWidget(
            new InlineError(QStringLiteral("The connection was reset by the server while reading")));

        auto* pills = new QWidget;
        auto* pillRow = new QHBoxLayout(pills);
        pillRow->setContentsMargins(0, 0, 0, 0);
        // One status pill for each of the six codes, followed by two plain pills: the second one
        // is compact.
        for (const QString& code :
             {QStringLiteral("new"), QStringLiteral("design"), QStringLiteral("in_production"),
              QStringLiteral("ready"), QStringLiteral("rework"), QStringLiteral("cancelled")})
            pillRow->addWidget(statusPill(code));
        pillRow->addWidget(new Pill(QStringLiteral("Paid"), QColor(0x16A34A), glyphIcon(Glyph::check)));
        pillRow->addWidget(new Pill(QStringLiteral("Info"), QColor(0x1F5FE0), glyphIcon(Glyph::info), true));
        pillRow->addStretch();
        column->addWidget(pills);

        auto* body = new QWidget;
        auto* bodyRow = new QHBoxLayout(body);
        bodyRow->setContentsMargins(0, 0, 0, 0);
        bodyRow->setSpacing(16);
        // The button text comes from the current language, English after init.
        auto* reload = new QPushButton(l10n::tr(QStringLiteral("c.retry")));
        bodyRow->addWidget(
            new VpCard(new StateMessage(glyphIcon(Glyph::inbox), QStringLiteral("No orders yet"),
                                        QStringLiteral("Orders you create will appear here."), reload)));
        bodyRow->addWidget(new VpCard(new StateMessage(
            glyphIcon(Glyph::error), QStringLiteral("Could not load"),
            QStringLiteral("Check the connection and try again."), nullptr, QColor(0xDC2626), true)));
        auto* skeletons = new QWidget;
        auto* skeletonColumn = new QVBoxLayout(skeletons);
        skeletonColumn->setSpacing(10);
        skeletonColumn->addWidget(new SkeletonBox(140, 18));
        skeletonColumn->addWidget(new SkeletonBox(std::nullopt, 12, 6));
        skeletonColumn->addWidget(new SkeletonBox(std::nullopt, 12, 6));
        skeletonColumn->addWidget(new SkeletonBox(90, 12, 6));
        skeletonColumn->addStretch();
        bodyRow->addWidget(new VpCard(skeletons));
        column->addWidget(body, 1);

        auto* narrow = new QWidget;
        // A fixed width of 120 pixels makes the long status label elide inside its row.
        narrow->setFixedWidth(120);
        auto* narrowRow = new QHBoxLayout(narrow);
        narrowRow->setContentsMargins(0, 0, 0, 0);
        narrowRow->addWidget(statusPill(QStringLiteral("manager_approval")));
        column->addWidget(narrow);

        page.resize(900, 560);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Gives the event loop 300 ms to run before the page is grabbed.
        QTest::qWait(300);
        // QVERIFY fails the test if the PNG cannot be written.
        QVERIFY(page.grab().save(dir + QStringLiteral("/views.png")));
    }
};

QTEST_MAIN(ViewsTest)
#include "widgets_test.moc"
