/*
 * Builds the measurement panel: the inputs that edit a MeasurementController, the result cards and
 * tables, and the contour or sheet drawing. Each area lives in a host widget that applyFrame moves
 * between a wide two-column frame and a three-tab frame, switching at 1000 px. When the controller
 * emits changed, onChanged rebuilds the inputs only if their shape key differs and otherwise
 * refreshes them in place, then rebuilds results and drawing from scratch. Inputs holds guarded
 * pointers to the widgets syncInputs updates, and callbacks into the controller go through a
 * QPointer so a destroyed controller is skipped.
 */
#include "measurement/ui/measurement_panel.h"

#include "core/json_read.h"
#include "l10n/l10n.h"
#include "measurement/measurement_controller.h"
#include "measurement/ui/flow_box.h"
#include "measurement/ui/measurement_drawings.h"
#include "measurement/ui/measurement_words.h"
#include "ui/pill.h"
#include "ui/theme.h"
#include "ui/thin_progress.h"
#include "ui/toast.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace measurement {

namespace {

// Short aliases bound by reference to the shared colours of mwords.
const QColor& kAmber = mwords::amber;
const QColor& kAmberBg = mwords::amberBg;
const QColor& kRed = mwords::red;
const QColor& kRedBg = mwords::redBg;
const QColor& kGreen = mwords::green;
const QColor& kGrey = mwords::grey;
const QColor& kMuted = mwords::muted;
const QColor kTint{0xF6, 0xF8, 0xFB};
const QColor kInfoBg{0xEA, 0xF2, 0xFE};

// Looks up a panel text, filling in its parameters.
QString trk(const char* key, const TrParams& params = {}) {
    return mwords::text(key, params);
}

QLabel* text(const QString& t, int px, QFont::Weight weight = QFont::Normal, const QColor& color = VP::text,
             QWidget* parent = nullptr) {
    return VP::plainLabel(t, px, weight, color, parent);
}

// A label that wraps, for text that may run over several lines.
QLabel* wrapped(const QString& t, int px, const QColor& color, QFont::Weight weight = QFont::Normal) {
    QLabel* label = text(t, px, weight, color);
    label->setWordWrap(true);
    return label;
}

// A rounded box of one colour over another.
QWidget* tinted(QWidget* child, const QColor& background, const QColor& border = QColor(), int radius = 10,
                int padding = 10) {
    auto* box = new QFrame;
    box->setObjectName(QStringLiteral("tintedBox"));
    // The selector is scoped to the box's object name so background and border do not cascade to
    // the child. An invalid border colour, the default, gives no border.
    box->setStyleSheet(
        QStringLiteral("#tintedBox { background: %1; border-radius: %2px; border: %3; }")
            .arg(background.name())
            .arg(radius)
            .arg(border.isValid() ? QStringLiteral("1px solid ") + border.name() : QStringLiteral("none")));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->addWidget(child);
    return box;
}

// A row of exclusive segments; the chosen one is filled in the primary colour.
QWidget* segmented(const QString& key, const QList<QPair<QString, QString>>& options, const QString& current,
                   std::function<void(const QString&)> choose) {
    auto* box = new QWidget;
    box->setObjectName(key);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (qsizetype i = 0; i < options.size(); ++i) {
        const auto& [value, label] = options.at(i);
        auto* button = new QPushButton(label, box);
        button->setObjectName(key + QStringLiteral("-") + value);
        button->setCheckable(true);
        // The fill is fixed here from current; a click only calls choose, so the highlight moves
        // only when the caller rebuilds the row with the new value.
        button->setChecked(value == current);
        const bool on = value == current;
        // Only the outer ends get rounded corners; with a single option the first-segment case
        // wins and only its left corners are rounded.
        const QString radius =
            i == 0 ? QStringLiteral("border-top-left-radius: 8px; border-bottom-left-radius: 8px;")
            : i == options.size() - 1
                ? QStringLiteral("border-top-right-radius: 8px; border-bottom-right-radius: 8px;")
                : QString();
        button->setStyleSheet(
            QStringLiteral("QPushButton { padding: 6px 10px; border-radius: 0; %1 background: %2;"
                           " color: %3; border: 1px solid %4; font-weight: 600; }")
                .arg(radius, on ? VP::primary.name() : QStringLiteral("white"),
                     on ? QStringLiteral("white") : VP::text.name(),
                     on ? VP::primary.name() : QStringLiteral("#CFD5E0")));
        // value is captured by copy because the loop's structured binding ends with the iteration.
        QObject::connect(button, &QPushButton::clicked, box, [choose, value] { choose(value); });
        row->addWidget(button, 1);
    }
    return box;
}

// One input field: its line edit, its error label and the function that yields its current error
// text. The pointers are guarded because the widgets die when the inputs are rebuilt; an empty
// errorText means the field never shows an error.
struct FieldRef {
    QPointer<QLineEdit> edit;
    QPointer<QLabel> error;
    std::function<QString()> errorText;
};

using mwords::dimensionWord;
using mwords::roleWord;

// The integer form of v, or none when asInt gives nothing.
QString intText(const QJsonValue& v, const QString& none = QStringLiteral("—")) {
    const auto n = asInt(v);
    return n ? QString::number(*n) : none;
}

QWidget* staleChip(const MeasurementController& c) {
    auto* chip = new QFrame;
    chip->setObjectName(QStringLiteral("sinash-stale"));
    chip->setStyleSheet(
        QStringLiteral("#sinash-stale { background: %1; border: 1px solid %2; border-radius: 12px; }")
            .arg(kAmberBg.name(), kAmber.name()));
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(10, 4, 10, 4);
    row->setSpacing(6);
    // The spinner shows only while loading; the text says offline when the controller is offline,
    // else that the numbers belong to earlier parameters.
    if (c.status() == MeasureStatus::loading)
        row->addWidget(new RingSpinner(12, kAmber));
    row->addWidget(
        text(c.offline() ? trk("sin.offlineStale") : trk("sin.prevParams"), 11, QFont::DemiBold, kAmber));
    // Maximum horizontal policy keeps the chip as narrow as its content.
    chip->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return chip;
}

// Four summary cards: four in a row from 760 px on, else two rows of two.
class SummaryCards : public QWidget {
public:
    explicit SummaryCards(QWidget* parent = nullptr) : QWidget(parent) {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // Height-for-width lets the parent layout give two rows of height once the width drops
        // below 760 px.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    void addCard(QWidget* card) {
        card->setParent(this);
        cards_.append(card);
    }
    static int perRow(int width) { return width >= 760 ? 4 : 2; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        // Rows are rounded up: four cards at 700 px go two per row, (4 + 1) / 2 = 2 rows, 2 * 96 +
        // 8 = 200 px; at 800 px one row, 96 px.
        const int rows = (static_cast<int>(cards_.size()) + perRow(width) - 1) / perRow(width);
        return rows * kCardHeight + (rows - 1) * 8;
    }
    // Uses the current width, at least 1, so the hint matches the row count in use.
    QSize sizeHint() const override { return QSize(400, heightForWidth(std::max(1, width()))); }

protected:
    void resizeEvent(QResizeEvent*) override {
        const int n = perRow(width());
        // Cards share the width less the 8 px gaps: at 800 px, (800 - 3 * 8) / 4 = 194 px each,
        // placed at x = col * 202.
        const double w = (width() - (n - 1) * 8.0) / n;
        for (qsizetype i = 0; i < cards_.size(); ++i) {
            const int col = static_cast<int>(i) % n;
            const int row = static_cast<int>(i) / n;
            cards_.at(i)->setGeometry(qRound(col * (w + 8)), row * (kCardHeight + 8), qRound(w), kCardHeight);
        }
        // Asks the parent layout to query heightForWidth again, since the row count may have
        // changed with the width.
        updateGeometry();
    }

private:
    static constexpr int kCardHeight = 96;
    QList<QWidget*> cards_;
};

QWidget* summaryCard(const QString& key, const QString& title, const QString& value, const QString& subtitle,
                     const QColor& valueColour) {
    auto* card = new QFrame;
    card->setObjectName(key);
    // The card's key doubles as its stylesheet selector, so the white box applies to the card and
    // not to its labels.
    card->setStyleSheet(
        QStringLiteral("#%1 { background: white; border: 1px solid #E5E8EE; border-radius: 12px; }")
            .arg(key));
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(12, 10, 12, 10);
    col->setSpacing(4);
    col->addWidget(text(title, 11, QFont::Normal, kMuted));
    auto* v = new QLabel;
    v->setTextFormat(Qt::PlainText);
    v->setObjectName(QStringLiteral("value"));
    QFont f = VP::font(18, QFont::Bold);
    v->setFont(f);
    // Elided at 600 px; the full value stays available in the tooltip.
    v->setText(QFontMetrics(f).elidedText(value, Qt::ElideRight, 600));
    VP::setTextColor(v, valueColour);
    v->setToolTip(value);
    col->addWidget(v);
    auto* sub = wrapped(subtitle, 11, kMuted);
    sub->setObjectName(QStringLiteral("subtitle"));
    // At most two lines of subtitle, plus 2 px.
    sub->setMaximumHeight(QFontMetrics(sub->font()).lineSpacing() * 2 + 2);
    col->addWidget(sub);
    col->addStretch(1);
    return card;
}

QWidget* table(const QString& title, const QStringList& headings, const QList<QStringList>& rows,
               const QString& key) {
    auto* card = new QFrame;
    card->setObjectName(key);
    card->setStyleSheet(
        QStringLiteral("#%1 { background: white; border: 1px solid #E5E8EE; border-radius: 12px; }")
            .arg(key));
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(12, 10, 12, 10);
    col->addWidget(text(title, 13, QFont::Bold));
    // Rows and columns come from the inputs; cells beyond the heading count are dropped and short
    // rows leave cells empty.
    auto* t = new QTableWidget(static_cast<int>(rows.size()), static_cast<int>(headings.size()));
    t->setObjectName(QStringLiteral("table"));
    t->setHorizontalHeaderLabels(headings);
    t->verticalHeader()->hide();
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionMode(QAbstractItemView::NoSelection);
    t->setFocusPolicy(Qt::NoFocus);
    t->setShowGrid(false);
    t->setFrameShape(QFrame::NoFrame);
    t->horizontalHeader()->setFixedHeight(32);
    t->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    t->horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background: white; color: #8A94A6;"
                       " font-weight: 700; font-size: 11px; border: none;"
                       " border-bottom: 1px solid #E5E8EE; padding: 0 8px; }"));
    // With no vertical bar, the table is sized to all its rows so the card grows instead: 32 px
    // header, 34 px per row and 14 px spare, so three rows give 148 px.
    t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    t->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    for (int r = 0; r < rows.size(); ++r) {
        t->setRowHeight(r, 34);
        for (int c = 0; c < rows.at(r).size() && c < headings.size(); ++c)
            t->setItem(r, c, new QTableWidgetItem(rows.at(r).at(c)));
    }
    // Columns fit their contents; the horizontal bar appears when they are wider than the card.
    t->resizeColumnsToContents();
    t->setFixedHeight(32 + 34 * static_cast<int>(rows.size()) + 14);
    col->addWidget(t);
    return card;
}

// Objects become {key: value, ...} recursively, null and undefined become null, and every other
// value, arrays included, goes through textForm.
QString mapText(const QJsonValue& value) {
    if (value.isObject()) {
        const QJsonObject o = value.toObject();
        QStringList parts;
        for (auto it = o.begin(); it != o.end(); ++it)
            parts.append(it.key() + QStringLiteral(": ") + mapText(it.value()));
        return QStringLiteral("{") + parts.join(QStringLiteral(", ")) + QStringLiteral("}");
    }
    if (value.isNull() || value.isUndefined())
        return QStringLiteral("null");
    return textForm(value);
}

// The white veil over a drawing that belongs to earlier inputs; it lets the pointer through.
class Veil : public QWidget {
public:
    // Transparent to the mouse so the drawing beneath still takes clicks.
    explicit Veil(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // 55% white over the content.
        p.fillRect(rect(), QColor(255, 255, 255, qRound(255 * 0.55)));
    }
};

// A box of fixed height whose children all cover it (content, veil, spinner).
class DrawingBox : public QWidget {
public:
    explicit DrawingBox(QWidget* parent = nullptr) : QWidget(parent) {}
    // Children placed by resizeEvent; later entries stack above earlier ones.
    QList<QWidget*> layers;

protected:
    void resizeEvent(QResizeEvent*) override {
        for (QWidget* w : layers) {
            // A layer flagged centreTop keeps its size hint and sits centred 10 px from the top;
            // one flagged centre is centred both ways; any other layer covers the whole box.
            if (w->property("centreTop").toBool()) {
                const QSize hint = w->sizeHint();
                w->setGeometry((width() - hint.width()) / 2, 10, hint.width(), hint.height());
            } else if (w->property("centre").toBool()) {
                const QSize hint = w->sizeHint();
                w->setGeometry((width() - hint.width()) / 2, (height() - hint.height()) / 2, hint.width(),
                               hint.height());
            } else {
                w->setGeometry(rect());
            }
        }
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(kTint);
        // A tinted rounded background behind the layers.
        p.drawRoundedRect(QRectF(rect()), 10, 10);
    }
};

} // namespace

// Guarded pointers to the input widgets that syncInputs refreshes without rebuilding. Every
// rebuildInputs makes a new one, owned through inputs_.
struct MeasurementPanel::Inputs {
    QList<FieldRef> fields;
    QList<QPair<QString, QPointer<QWidget>>> testPills;
    QList<QPair<QString, QPointer<QComboBox>>> grains;
    QPointer<QCheckBox> rotate;
    QPointer<QPushButton> save;
    QPointer<QPushButton> useInOrder;
};

MeasurementPanel::MeasurementPanel(MeasurementController* controller, std::function<void()> onUseInOrder,
                                   QWidget* parent)
    : QWidget(parent), c_(controller), onUseInOrder_(std::move(onUseInOrder)) {
    setObjectName(QStringLiteral("sinash-panel"));
    // Each host has a zero-margin column so its single content widget fills it.
    auto makeHost = [this] {
        auto* host = new QWidget(this);
        auto* layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
        return host;
    };
    drawingHost_ = makeHost();
    resultsHost_ = makeHost();
    inputsHost_ = makeHost();

    // Two pages, wide_ and tabbed_; applyFrame picks one and moves the hosts into it.
    auto* root = new QStackedLayout(this);

    // Wide frame: drawing and result on the left, inputs on the right.
    wide_ = new QWidget(this);
    auto* wideRow = new QHBoxLayout(wide_);
    wideRow->setContentsMargins(0, 0, 0, 0);
    wideRow->setSpacing(12);
    centerScroll_ = new QScrollArea(wide_);
    centerScroll_->setObjectName(QStringLiteral("sinash-center-scroll"));
    // The centre column scrolls vertically; the input column has no horizontal bar and gets its
    // width in resizeEvent.
    centerScroll_->setWidgetResizable(true);
    centerScroll_->setFrameShape(QFrame::NoFrame);
    auto* center = new QWidget;
    centerLayout_ = new QVBoxLayout(center);
    centerLayout_->setContentsMargins(0, 0, 4, 12);
    centerLayout_->setSpacing(12);
    centerScroll_->setWidget(center);
    inputScroll_ = new QScrollArea(wide_);
    inputScroll_->setWidgetResizable(true);
    inputScroll_->setFrameShape(QFrame::NoFrame);
    inputScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    wideRow->addWidget(centerScroll_, 1);
    wideRow->addWidget(inputScroll_);
    root->addWidget(wide_);

    // Tabbed frame.
    tabbed_ = new QWidget(this);
    auto* tabCol = new QVBoxLayout(tabbed_);
    tabCol->setContentsMargins(0, 0, 0, 0);
    tabCol->setSpacing(8);
    auto* tabRow = new QHBoxLayout;
    tabRow->setSpacing(6);
    const char* tabKeys[] = {"sin.tabDrawing", "sin.tabParams", "sin.tabResult"};
    for (int i = 0; i < 3; ++i) {
        auto* button = new QPushButton(trk(tabKeys[i]), tabbed_);
        button->setObjectName(QStringLiteral("sinash-tab-%1").arg(i));
        // i is captured by value so each button selects its own tab.
        connect(button, &QPushButton::clicked, this, [this, i] { setTabIndex(i); });
        tabButtons_.append(button);
        tabRow->addWidget(button, 1);
    }
    tabCol->addLayout(tabRow);
    pages_ = new QStackedWidget(tabbed_);
    // One scroll area per tab, in the order drawing, parameters, result, matching the tab buttons
    // and the host order in applyFrame.
    for (int i = 0; i < 3; ++i) {
        auto* scroll = new QScrollArea(pages_);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* page = new QWidget;
        auto* pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(0, 0, 4, 12);
        scroll->setWidget(page);
        pageScrolls_.append(scroll);
        pages_->addWidget(scroll);
    }
    tabCol->addWidget(pages_, 1);
    root->addWidget(tabbed_);

    // Without a controller nothing is connected and the rebuild functions return early.
    if (c_)
        connect(c_, &MeasurementController::changed, this, &MeasurementPanel::onChanged);
    frame_ = Frame::tabs; // so that the first applyFrame places the parts
    // Starts wide whatever the size; the first resizeEvent switches to tabs below 1000 px.
    applyFrame(Frame::wide);
    // Inputs first, then results and drawing; the drawing height depends on frame_, which is now
    // set.
    rebuildInputs();
    rebuildResults();
    rebuildDrawing();
    setTabIndex(0);
}

MeasurementPanel::~MeasurementPanel() {
    // Inputs is a plain struct, not a QObject child, so the panel frees it itself.
    delete inputs_;
}

int MeasurementPanel::inputColumnWidth() const {
    // A wider input column on widths of 1500 px or more.
    return width() >= 1500 ? 380 : 340;
}

void MeasurementPanel::setTabIndex(int index) {
    // Out-of-range indices are clamped to 0..2.
    tab_ = std::clamp(index, 0, 2);
    pages_->setCurrentIndex(tab_);
    for (int i = 0; i < tabButtons_.size(); ++i) {
        QPushButton* b = tabButtons_.at(i);
        const bool on = i == tab_;
        // The current tab is filled in the primary colour; the others fall back to the default
        // style.
        b->setStyleSheet(on ? QStringLiteral("QPushButton { background: %1; color: white; border: none; }")
                                  .arg(VP::primary.name())
                            : QString());
    }
}

void MeasurementPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Below 1000 px the panel uses tabs. The input column width is set on every resize, even while
    // the tabbed frame is shown.
    applyFrame(width() >= 1000 ? Frame::wide : Frame::tabs);
    inputScroll_->setFixedWidth(inputColumnWidth());
}

void MeasurementPanel::applyFrame(Frame frame) {
    // Same frame: nothing to move. This is why the constructor seeds frame_ with the other value.
    if (frame == frame_)
        return;
    frame_ = frame;
    auto* root = static_cast<QStackedLayout*>(layout());
    if (frame == Frame::wide) {
        // addWidget takes each host out of its tab page and into the centre column.
        centerLayout_->addWidget(drawingHost_);
        centerLayout_->addWidget(resultsHost_);
        centerLayout_->addStretch(1);
        // takeWidget hands back the scroll area's widget without deleting it, so setWidget can
        // then take inputsHost_.
        inputScroll_->takeWidget();
        inputScroll_->setWidget(inputsHost_);
        root->setCurrentWidget(wide_);
    } else {
        // Drop the stretch of the wide column.
        while (centerLayout_->count() > 0) {
            QLayoutItem* item = centerLayout_->takeAt(0);
            delete item;
        }
        // Releases inputsHost_ from the input column so a page layout can take it.
        inputScroll_->takeWidget();
        // Host order matches the tabs: drawing, parameters, result.
        QWidget* hosts[] = {drawingHost_, inputsHost_, resultsHost_};
        for (int i = 0; i < 3; ++i) {
            auto* pageLayout = static_cast<QVBoxLayout*>(pageScrolls_.at(i)->widget()->layout());
            pageLayout->addWidget(hosts[i]);
            pageLayout->addStretch(1);
        }
        root->setCurrentWidget(tabbed_);
    }
    // Reparenting hides a widget, so each host is shown again.
    for (QWidget* host : {drawingHost_, inputsHost_, resultsHost_})
        host->show();
    // The drawing is rebuilt because its height differs between frames: 300 px wide, 360 px in
    // tabs.
    rebuildDrawing();
}

void MeasurementPanel::onChanged() {
    if (!c_)
        return;
    // A new shape means fields or choices appear, vanish or change items, so the inputs are
    // rebuilt; otherwise the existing widgets are refreshed, which keeps focus and cursor in a
    // field being typed into.
    if (inputShape() != inputShape_)
        rebuildInputs();
    else
        syncInputs();
    rebuildResults();
    rebuildDrawing();
}

QString MeasurementPanel::inputShape() const {
    const MeasurementController& c = *c_;
    // A key of all that decides which input widgets exist and what their combos hold: sheet kind,
    // revision with its loading and error state, unit, basis, mode, dimension names, list sizes,
    // and each role's material and category. Field texts are not in it, so typing never causes a
    // rebuild.
    QStringList parts;
    parts << QString::number(c.simpleSheet())
          << (c.revision() ? QString::number(c.revision()->id) : QStringLiteral("-"))
          << QString::number(c.loadingRevision()) << c.revisionError().value_or(QString()) << c.unit()
          << c.basis() << c.mode() << c.dimensionNames().join(',') << QString::number(c.materials().size())
          << QString::number(c.materialCategories().size());
    for (const RoleMaterial* r : c.roles()) {
        parts << r->role << (r->materialId ? QString::number(*r->materialId) : QStringLiteral("null"))
              << r->categoryId.value_or(QStringLiteral("null"));
    }
    return parts.join('|');
}

QWidget* MeasurementPanel::sectionCard(const QString& title, QWidget* content) {
    auto* card = new QFrame;
    // Every section card shares this object name, but each stylesheet is set on its own card, so
    // the selector only matches that card and not its content.
    card->setObjectName(QStringLiteral("sectionCard"));
    card->setStyleSheet(QStringLiteral(
        "#sectionCard { background: white; border: 1px solid #E5E8EE; border-radius: 12px; }"));
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(12, 10, 12, 12);
    col->setSpacing(8);
    auto* head = new QHBoxLayout;
    head->setSpacing(6);
    // A 4 x 14 bar in the primary colour before the title.
    auto* mark = new QFrame;
    mark->setFixedSize(4, 14);
    mark->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(VP::primary.name()));
    head->addWidget(mark);
    head->addWidget(text(title, 13, QFont::Bold));
    head->addStretch(1);
    col->addLayout(head);
    col->addWidget(content);
    return card;
}

void MeasurementPanel::rebuildInputs() {
    if (!c_)
        return;
    MeasurementController& c = *c_;
    inputShape_ = inputShape();
    // The old Inputs is freed now; only guarded pointers referred to its widgets.
    delete inputs_;
    inputs_ = new Inputs;
    // deleteLater rather than delete, since the rebuild may run from a signal of one of the old
    // widgets, such as a combo's activated.
    if (inputsContent_)
        inputsContent_->deleteLater();
    inputsContent_ = new QWidget(inputsHost_);
    inputsHost_->layout()->addWidget(inputsContent_);
    auto* col = new QVBoxLayout(inputsContent_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);

    // Builds a labelled line edit bound both ways to a TextInput and records it in
    // inputs_->fields; the error label starts hidden and syncInputs fills it.
    auto field = [this](TextInput* input, const QString& label, const QString& suffix, const QString& key,
                        std::function<QString()> errorText) {
        auto* box = new QWidget;
        auto* v = new QVBoxLayout(box);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(3);
        v->addWidget(text(label, 11, QFont::DemiBold, kGrey));
        auto* row = new QHBoxLayout;
        row->setSpacing(4);
        auto* edit = new QLineEdit(input->text());
        edit->setObjectName(key);
        edit->setStyleSheet(QStringLiteral("QLineEdit { padding: 6px 8px; border-radius: 8px; }"));
        edit->setMinimumWidth(40);
        // textEdited fires only on user edits, so text set from the controller does not echo back.
        QObject::connect(edit, &QLineEdit::textEdited, input, &TextInput::setText);
        // Updating only on a real difference leaves the cursor alone while the user types.
        QObject::connect(input, &TextInput::textChanged, edit, [edit](const QString& t) {
            if (edit->text() != t)
                edit->setText(t);
        });
        row->addWidget(edit, 1);
        if (!suffix.isEmpty())
            row->addWidget(text(suffix, 11, QFont::Normal, kMuted));
        v->addLayout(row);
        auto* error = wrapped({}, 11, kRed);
        error->setObjectName(key + QStringLiteral("-error"));
        error->hide();
        v->addWidget(error);
        inputs_->fields.append({edit, error, std::move(errorText)});
        return box;
    };
    auto rowOf = [](const QList<QWidget*>& widgets) {
        auto* w = new QWidget;
        auto* row = new QHBoxLayout(w);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        for (QWidget* item : widgets)
            row->addWidget(item, 1, Qt::AlignTop);
        return w;
    };
    // Lambdas stored in widgets hold this guarded copy, so a controller deleted before them is
    // skipped instead of called.
    QPointer<MeasurementController> cp = c_;

    // Revision error and loading line.
    if (c.revisionError())
        col->addWidget(revisionErrorBox());
    // A thin busy bar while the revision loads.
    if (c.loadingRevision())
        col->addWidget(new ThinProgress(true));

    // Size.
    {
        auto* content = new QWidget;
        auto* v = new QVBoxLayout(content);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(8);
        auto* unitRow = new QHBoxLayout;
        unitRow->addWidget(text(trk("sin.unit"), 12, QFont::DemiBold, kGrey));
        unitRow->addStretch(1);
        unitRow->addWidget(segmented(QStringLiteral("sinash-unit"), {{"mm", "mm"}, {"cm", "cm"}}, c.unit(),
                                     [cp](const QString& u) {
                                         if (cp)
                                             cp->setUnit(u);
                                     }));
        v->addLayout(unitRow);
        // The basis choice shows only when the revision offers at least two bases.
        if (c.revision() && c.revision()->basisChoices().size() >= 2) {
            v->addWidget(text(trk("sin.basis"), 12, QFont::DemiBold, kGrey));
            v->addWidget(segmented(QStringLiteral("sinash-basis"),
                                   {{"inside", trk("sin.basisInside")}, {"outside", trk("sin.basisOutside")}},
                                   c.basis(), [cp](const QString& b) {
                                       if (cp)
                                           cp->setBasis(b);
                                   }));
        }
        QList<QWidget*> dims;
        for (const QString& name : c.dimensionNames()) {
            dims.append(field(c.dimensionInput(name), dimensionWord(name), c.unit(),
                              QStringLiteral("sinash-dim-") + name, [cp, name]() -> QString {
                                  if (!cp)
                                      return {};
                                  // A server error under parameters_mm.<name> is shown as sent; an
                                  // error under the bare name gets the generic length message;
                                  // otherwise the field is clean.
                                  const auto& errors = cp->fieldErrors();
                                  const QString server = QStringLiteral("parameters_mm.") + name;
                                  if (errors.contains(server))
                                      return errors.value(server);
                                  if (errors.contains(name))
                                      return trk("sin.errLength");
                                  return {};
                              }));
        }
        // The dimension row is added only when there are dimension names.
        if (!dims.isEmpty())
            v->addWidget(rowOf(dims));
        // Fixed-size modules get a note that the size is fixed; a simple sheet never gets it.
        if (c.revision() && c.revision()->dimensionMode != QLatin1String("parametric") && !c.simpleSheet()) {
            auto* note = wrapped(QStringLiteral("↔ ") + trk("sin.fixedNote"), 11, kAmber);
            note->setObjectName(QStringLiteral("sinash-fixed-note"));
            v->addWidget(note);
        }
        if (c.revision() && !c.revision()->parameterFields.isEmpty() &&
            c.revision()->dimensionMode == QLatin1String("parametric")) {
            QStringList ranges;
            for (const ParameterField& f : c.revision()->parameterFields) {
                // Fields with neither bound add nothing; a missing bound shows as …, so min 10
                // with no max reads name: 10–… mm.
                if (!f.min && !f.max)
                    continue;
                ranges.append(dimensionWord(f.name) + QStringLiteral(": ") +
                              f.min.value_or(QStringLiteral("…")) + QStringLiteral("–") +
                              f.max.value_or(QStringLiteral("…")) + QStringLiteral(" mm"));
            }
            if (!ranges.isEmpty()) {
                auto* line = wrapped(ranges.join(QStringLiteral(" · ")), 11, kMuted);
                line->setObjectName(QStringLiteral("sinash-ranges"));
                v->addWidget(line);
            }
        }
        col->addWidget(sectionCard(trk("sin.secSize"), content));
    }

    // Materials.
    {
        auto* content = new QWidget;
        auto* v = new QVBoxLayout(content);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(8);
        if (c.roles().isEmpty()) {
            v->addWidget(wrapped(trk("sin.pickModuleHint"), 12, kMuted));
        } else {
            for (RoleMaterial* r : c.roles()) {
                auto* box = new QWidget;
                box->setObjectName(QStringLiteral("sinash-material-") + r->role);
                auto* rv = new QVBoxLayout(box);
                rv->setContentsMargins(0, 0, 0, 0);
                rv->setSpacing(6);
                auto* title = new QHBoxLayout;
                title->addWidget(text(roleWord(r->role), 12, QFont::Bold));
                title->addStretch(1);
                auto* pill = new Pill(trk("sin.testValue"), kAmber, {}, true);
                pill->setObjectName(QStringLiteral("sinash-test-") + r->role);
                // The test-value pill shows when the gsm or the sheet size was entered by hand;
                // syncInputs keeps it current.
                pill->setVisible(r->gsmManual || r->sheetManual);
                inputs_->testPills.append({r->role, pill});
                title->addWidget(pill);
                rv->addLayout(title);
                const QString role = r->role;
                // The category choice appears only when categories are loaded.
                if (!c.materialCategories().isEmpty()) {
                    rv->addWidget(text(trk("sin.matCategory"), 11, QFont::DemiBold, kGrey));
                    auto* combo = new QComboBox;
                    // The object name carries the role and the selected category id, or null.
                    combo->setObjectName(QStringLiteral("sinash-cat-") + role + QStringLiteral("-") +
                                         r->categoryId.value_or(QStringLiteral("null")));
                    // The first item holds an invalid QVariant, which the activated handler turns
                    // into std::nullopt, meaning all categories.
                    combo->addItem(trk("sin.allCategories"), QVariant());
                    for (const QJsonObject& cat : c.materialCategories())
                        combo->addItem(l10n::ln(cat.value(QLatin1String("name"))),
                                       textForm(cat.value(QLatin1String("id"))));
                    // findData gives -1 for an unknown id; std::max falls back to the first item.
                    const int at = r->categoryId ? combo->findData(*r->categoryId) : 0;
                    combo->setCurrentIndex(std::max(0, at));
                    QObject::connect(combo, &QComboBox::activated, combo, [cp, role, combo](int index) {
                        if (!cp)
                            return;
                        const QVariant v = combo->itemData(index);
                        cp->setMaterialCategory(role, v.isValid() ? std::optional<QString>(v.toString())
                                                                  : std::nullopt);
                    });
                    rv->addWidget(combo);
                }
                if (!c.materials().isEmpty()) {
                    rv->addWidget(text(trk("sin.material"), 11, QFont::DemiBold, kGrey));
                    auto* combo = new QComboBox;
                    combo->setObjectName(
                        QStringLiteral("sinash-mat-") + role + QStringLiteral("-") +
                        r->categoryId.value_or(QStringLiteral("null")) + QStringLiteral("-") +
                        (r->materialId ? QString::number(*r->materialId) : QStringLiteral("null")));
                    // An item with invalid data: choosing it sets the material to nullopt, for
                    // manual entry.
                    combo->addItem(trk("sin.manualMaterial"), QVariant());
                    for (const QJsonObject& m : c.materialsFor(role)) {
                        QString label = l10n::ln(m.value(QLatin1String("name")));
                        QJsonValue gsm = m.value(QLatin1String("gsm"));
                        // gsm falls back to density when absent; the label gains · value g/m² and,
                        // when both sheet sides are known, · w×h.
                        if (gsm.isNull() || gsm.isUndefined())
                            gsm = m.value(QLatin1String("density"));
                        if (!gsm.isNull() && !gsm.isUndefined())
                            label += QStringLiteral(" · ") + fmtDec(gsm) + QStringLiteral(" g/m²");
                        const QJsonValue w = m.value(QLatin1String("width_mm"));
                        const QJsonValue h = m.value(QLatin1String("height_mm"));
                        if (!w.isNull() && !w.isUndefined() && !h.isNull() && !h.isUndefined())
                            label += QStringLiteral(" · ") + fmtDec(w) + QStringLiteral("×") + fmtDec(h);
                        const auto id = asInt(m.value(QLatin1String("id")));
                        // Entries without an integer id get invalid data and so act like the
                        // manual item when chosen.
                        combo->addItem(label, id ? QVariant::fromValue(*id) : QVariant());
                    }
                    const int at = r->materialId ? combo->findData(QVariant::fromValue(*r->materialId)) : 0;
                    combo->setCurrentIndex(std::max(0, at));
                    QObject::connect(combo, &QComboBox::activated, combo, [cp, role, combo](int index) {
                        if (!cp)
                            return;
                        const QVariant v = combo->itemData(index);
                        cp->setMaterial(role,
                                        v.isValid() ? std::optional<qint64>(v.toLongLong()) : std::nullopt);
                    });
                    rv->addWidget(combo);
                }
                rv->addWidget(rowOf({field(r->gsm, trk("sin.gsm"), QStringLiteral("g/m²"),
                                           QStringLiteral("sinash-gsm-") + role,
                                           [cp, role]() -> QString {
                                               // Only this role's server-side gsm error is shown,
                                               // with a fixed message.
                                               return cp && cp->fieldErrors().contains(
                                                                QStringLiteral("materials.") + role +
                                                                QStringLiteral(".gsm"))
                                                          ? trk("sin.errGsm")
                                                          : QString();
                                           }),
                                     field(r->thickness, trk("sin.thickness"), QStringLiteral("mm"),
                                           QStringLiteral("sinash-thickness-") + role, {})}));
                auto* grain = new QComboBox;
                grain->setObjectName(QStringLiteral("sinash-grain-") + role);
                grain->addItem(trk("sin.grainAny"), QStringLiteral("any"));
                grain->addItem(trk("sin.grainLong"), QStringLiteral("long"));
                grain->addItem(trk("sin.grainShort"), QStringLiteral("short"));
                // Grain data values are any, long and short; an unknown stored grain shows the
                // first item.
                grain->setCurrentIndex(std::max(0, grain->findData(r->grain)));
                // activated fires only on a user choice, so syncInputs can set the index without
                // calling back into the controller.
                QObject::connect(grain, &QComboBox::activated, grain, [cp, role, grain](int index) {
                    if (cp)
                        cp->setMaterialGrain(role, grain->itemData(index).toString());
                });
                inputs_->grains.append({role, grain});
                auto* grainBox = new QWidget;
                auto* gv = new QVBoxLayout(grainBox);
                gv->setContentsMargins(0, 0, 0, 0);
                gv->setSpacing(3);
                gv->addWidget(text(trk("sin.grain"), 11, QFont::DemiBold, kGrey));
                gv->addWidget(grain);
                rv->addWidget(rowOf({field(r->sheetW, trk("sin.sheetW"), c.unit(),
                                           QStringLiteral("sinash-sheetw-") + role, {}),
                                     field(r->sheetH, trk("sin.sheetH"), c.unit(),
                                           QStringLiteral("sinash-sheeth-") + role, {})}));
                rv->addWidget(grainBox);
                // Each role sits in its own tinted box.
                v->addWidget(tinted(box, kTint));
            }
        }
        col->addWidget(sectionCard(trk("sin.secMaterials"), content));
    }

    // Run.
    col->addWidget(sectionCard(trk("sin.secQuantity"),
                               field(c.quantity(), trk("sin.quantity"), trk("sin.pcs"),
                                     QStringLiteral("sinash-quantity"), [cp]() -> QString {
                                         return cp && cp->fieldErrors().contains(QStringLiteral("quantity"))
                                                    ? trk("sin.errQuantity")
                                                    : QString();
                                     })));

    // Technology.
    {
        auto* content = new QWidget;
        auto* v = new QVBoxLayout(content);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(8);
        v->addWidget(
            segmented(QStringLiteral("sinash-mode"),
                      {{"geometric", trk("sin.modeGeometric")}, {"production_plan", trk("sin.modePlan")}},
                      c.mode(), [cp](const QString& m) {
                          if (cp)
                              cp->setMode(m);
                      }));
        // The hint follows the mode at build time; a mode change alters the shape key and rebuilds
        // the inputs.
        v->addWidget(wrapped(c.mode() == QLatin1String("geometric") ? trk("sin.modeGeometricHint")
                                                                    : trk("sin.modePlanHint"),
                             11, kMuted));
        v->addWidget(rowOf(
            {field(c.bleed(), trk("sin.bleed"), QStringLiteral("mm"), QStringLiteral("sinash-bleed"), {}),
             field(c.gap(), trk("sin.gap"), QStringLiteral("mm"), QStringLiteral("sinash-gap"), {})}));
        v->addWidget(text(trk("sin.margins"), 11, QFont::DemiBold, kGrey));
        // Margins carry no unit suffix.
        v->addWidget(rowOf({field(c.marginLeft(), trk("sin.mL"), {}, QStringLiteral("sinash-ml"), {}),
                            field(c.marginRight(), trk("sin.mR"), {}, QStringLiteral("sinash-mr"), {}),
                            field(c.marginTop(), trk("sin.mT"), {}, QStringLiteral("sinash-mt"), {}),
                            field(c.marginBottom(), trk("sin.mB"), {}, QStringLiteral("sinash-mb"), {})}));
        auto* rotate = new QCheckBox(trk("sin.allowRotate"));
        rotate->setObjectName(QStringLiteral("sinash-rotate"));
        rotate->setChecked(c.allowRotate());
        QObject::connect(rotate, &QCheckBox::toggled, rotate, [cp](bool on) {
            if (cp)
                cp->setAllowRotate(on);
        });
        inputs_->rotate = rotate;
        v->addWidget(rotate);
        v->addWidget(wrapped(trk("sin.allowRotateHint"), 11, kMuted));
        // Setup sheets and allowance exist only in the production plan mode.
        if (c.mode() == QLatin1String("production_plan")) {
            v->addWidget(rowOf({field(c.setupSheets(), trk("sin.setupSheets"), trk("sin.sheets"),
                                      QStringLiteral("sinash-setup"), {}),
                                field(c.allowance(), trk("sin.allowance"), QStringLiteral("%"),
                                      QStringLiteral("sinash-allowance"), {})}));
        }
        col->addWidget(sectionCard(trk("sin.secTech"), content));
    }

    // Save and hand-off.
    auto* save = new QPushButton;
    // The label and enabled state are set by syncInputs, which runs at the end of the rebuild.
    save->setObjectName(QStringLiteral("sinash-save"));
    VP::makeFilled(save);
    connect(save, &QPushButton::clicked, this, &MeasurementPanel::save);
    inputs_->save = save;
    col->addWidget(save);
    col->addWidget(wrapped(trk("sin.saveHint"), 11, kMuted));
    auto* use = new QPushButton(QStringLiteral("→ ") + trk("sin.useInOrder"));
    use->setObjectName(QStringLiteral("sinash-use-in-order"));
    // The hand-off callback may be empty; syncInputs then keeps the button disabled.
    connect(use, &QPushButton::clicked, this, [this] {
        if (onUseInOrder_)
            onUseInOrder_();
    });
    inputs_->useInOrder = use;
    col->addWidget(use);
    col->addStretch(1);
    // Fills error labels, pills and button states for the widgets just built.
    syncInputs();
}

void MeasurementPanel::syncInputs() {
    // Does nothing without a controller or before the first rebuild.
    if (!c_ || !inputs_)
        return;
    const MeasurementController& c = *c_;
    for (const FieldRef& f : inputs_->fields) {
        // A field with no errorText counts as clean and has its error label hidden.
        const QString message = f.errorText ? f.errorText() : QString();
        if (f.error) {
            f.error->setText(message);
            f.error->setVisible(!message.isEmpty());
        }
        if (f.edit)
            VP::setFieldError(f.edit, !message.isEmpty());
    }
    // Pills and grain combos are matched to roles by name; a role no longer present is skipped.
    for (const auto& [role, pill] : inputs_->testPills) {
        const RoleMaterial* r = c.role(role);
        if (pill && r)
            pill->setVisible(r->gsmManual || r->sheetManual);
    }
    for (const auto& [role, grain] : inputs_->grains) {
        const RoleMaterial* r = c.role(role);
        if (grain && r)
            grain->setCurrentIndex(std::max(0, grain->findData(r->grain)));
    }
    if (inputs_->rotate) {
        // The blocker stops toggled from firing, so restoring the box does not call setAllowRotate
        // back.
        const QSignalBlocker block(inputs_->rotate);
        inputs_->rotate->setChecked(c.allowRotate());
    }
    // A result is fresh when it exists, is not stale and the controller is ready; only a fresh
    // result can be saved.
    const bool fresh = c.result() && !c.stale() && c.status() == MeasureStatus::ready;
    if (inputs_->save) {
        inputs_->save->setEnabled(fresh && !c.saving());
        // Three labels: … while saving, ✓ with the snapshot id when the current result is saved, ↓
        // otherwise.
        if (c.saving())
            inputs_->save->setText(QStringLiteral("… ") + trk("sin.save"));
        else if (c.snapshotCurrent())
            inputs_->save->setText(QStringLiteral("✓ ") +
                                   trk("sin.savedId", {{QStringLiteral("id"), *c.snapshotId()}}));
        else
            inputs_->save->setText(QStringLiteral("↓ ") + trk("sin.save"));
    }
    if (inputs_->useInOrder)
        inputs_->useInOrder->setEnabled(c.result() && !c.stale() && !c.simpleSheet() && onUseInOrder_);
}

void MeasurementPanel::save() {
    if (!c_)
        return;
    const QPointer<MeasurementPanel> self(this);
    // run has no captures; panel and controller come in as parameters so the coroutine keeps its
    // own guarded copies after save returns, and self is checked after the await because the panel
    // may be gone by then.
    auto run = [](QPointer<MeasurementPanel> self, QPointer<MeasurementController> c) -> QCoro::Task<> {
        try {
            const std::optional<qint64> id = co_await c->save();
            // A save that yields no id shows no toast.
            if (self && id)
                Toast::show(self, trk("sin.savedToast", {{QStringLiteral("id"), *id}}), ToastType::success);
        } catch (const ApiException& e) {
            // API failures become an error toast when the panel still exists; any other exception
            // is swallowed.
            if (self)
                Toast::show(self, e.message(), ToastType::error);
        } catch (...) {
            // Nothing else is reported here.
        }
    };
    // The task is not awaited; save returns at once.
    run(self, c_);
}

QWidget* MeasurementPanel::revisionErrorBox() {
    const QString stored = c_->revisionError().value_or(QString());
    QString message = stored;
    // Two known codes get translated texts; any other stored value is shown as is.
    if (stored == QLatin1String("MODULE_NOT_APPROVED"))
        message = trk("sin.errNotApproved");
    else if (stored == QLatin1String("NETWORK"))
        message = trk("api.offline");
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(wrapped(QStringLiteral("⊘ ") + message, 12, kRed, QFont::DemiBold), 1);
    // Only a network failure offers a retry, which asks the controller to recalculate.
    if (stored == QLatin1String("NETWORK")) {
        auto* retry = new QPushButton(trk("sin.retry"));
        retry->setObjectName(QStringLiteral("sinash-revision-retry"));
        QPointer<MeasurementController> cp = c_;
        connect(retry, &QPushButton::clicked, retry, [cp] {
            if (cp)
                cp->recalculate();
        });
        row->addWidget(retry);
    }
    QWidget* box = tinted(content, kRedBg);
    box->setObjectName(QStringLiteral("sinash-revision-error"));
    return box;
}

QWidget* MeasurementPanel::errorBox() {
    const ApiException& e = *c_->error();
    QString message = e.message();
    // The fixed-dimensions code reuses the fixed-size note; other codes keep the exception's
    // message unless listed.
    if (e.code() == QLatin1String("FIXED_DIMENSIONS_ONLY"))
        message = trk("sin.fixedNote");
    else if (e.code() == QLatin1String("MODULE_NOT_APPROVED"))
        message = trk("sin.errNotApproved");
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    auto* col = new QVBoxLayout;
    col->addWidget(wrapped(QStringLiteral("⚠ ") + message, 12, kRed, QFont::DemiBold));
    // Per-field details need field errors in the controller and a field map on the exception; each
    // line reads key: message, message.
    if (!c_->fieldErrors().isEmpty() && e.fields()) {
        QStringList lines;
        for (auto it = e.fields()->begin(); it != e.fields()->end(); ++it)
            lines.append(it.key() + QStringLiteral(": ") + it.value().join(QStringLiteral(", ")));
        auto* details = wrapped(lines.join('\n'), 11, kRed);
        details->setObjectName(QStringLiteral("sinash-error-fields"));
        col->addWidget(details);
    }
    row->addLayout(col, 1);
    // A network error offers a retry, which calls schedule(true) on the controller.
    if (e.code() == QLatin1String("NETWORK")) {
        auto* retry = new QPushButton(trk("sin.retry"));
        retry->setObjectName(QStringLiteral("sinash-retry"));
        QPointer<MeasurementController> cp = c_;
        connect(retry, &QPushButton::clicked, retry, [cp] {
            if (cp)
                cp->schedule(true);
        });
        row->addWidget(retry);
    }
    QWidget* box = tinted(content, kRedBg);
    box->setObjectName(QStringLiteral("sinash-error"));
    return box;
}

void MeasurementPanel::rebuildResults() {
    if (!c_)
        return;
    // The old results go through deleteLater, since this runs from the details toggle inside them.
    if (resultsContent_)
        resultsContent_->deleteLater();
    resultsContent_ = buildResults();
    // The new column is parented to the host before being added to its layout.
    resultsContent_->setParent(resultsHost_);
    resultsHost_->layout()->addWidget(resultsContent_);
}

QWidget* MeasurementPanel::buildResults() {
    const MeasurementController& c = *c_;
    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("sinash-results"));
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);

    // A network error while an earlier result exists gets no box; that result stays on screen
    // instead.
    if (c.error() && (c.error()->code() != QLatin1String("NETWORK") || !c.result()))
        col->addWidget(errorBox());
    if (!c.result() && !c.error()) {
        QString hint;
        // With a module or a simple sheet the hint says calculating or fill in the parameters;
        // without either it asks for a module.
        if (c.simpleSheet() || c.revision())
            hint = c.status() == MeasureStatus::loading ? trk("sin.calculating") : trk("sin.fillParams");
        else
            hint = trk("sin.pickModuleHint");
        auto* card = tinted(wrapped(hint, 13, kGrey), QColor(Qt::white), QColor(0xE5, 0xE8, 0xEE), 12, 16);
        card->setObjectName(QStringLiteral("sinash-hint"));
        col->addWidget(card);
    }
    // Without a result only the error box or hint is shown.
    if (!c.result())
        return column;

    const MeasurementResult& r = *c.result();
    auto* block = new QWidget;
    block->setObjectName(QStringLiteral("sinash-result-block"));
    auto* v = new QVBoxLayout(block);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    // Results from earlier inputs, or shown during a recalculation, are drawn at 55% opacity with
    // the stale chip above them.
    const bool dim = c.stale() || c.status() == MeasureStatus::loading;
    if (dim) {
        auto* effect = new QGraphicsOpacityEffect(block);
        effect->setOpacity(0.55);
        block->setGraphicsEffect(effect);
        auto* chipRow = new QHBoxLayout;
        chipRow->addWidget(staleChip(c));
        chipRow->addStretch(1);
        v->addLayout(chipRow);
    }

    const QJsonObject totals = r.totals();
    const QJsonObject perProduct = r.perProduct();
    // Net mass from the totals, else the per-product net mass.
    QJsonValue net = totals.value(QLatin1String("good_product_substrate_g"));
    if (net.isNull() || net.isUndefined())
        net = perProduct.value(QLatin1String("net_mass_g"));
    // fits is false as soon as any piece does not fit.
    const bool fits = !r.anyDoesNotFit();
    const auto sheets = r.totalSheets();

    auto* cards = new SummaryCards;
    cards->setObjectName(QStringLiteral("sinash-cards"));
    cards->addCard(
        summaryCard(QStringLiteral("sinash-card-product"), trk("sin.cardProduct"),
                    r.quantity() ? fmtDec(QJsonValue(*r.quantity())) + QStringLiteral(" ") + trk("sin.pcs")
                                 : QStringLiteral("—"),
                    trk("sin.cardProductSub",
                        {{QStringLiteral("m"), fmtMass(perProduct.value(QLatin1String("net_mass_g")))}}),
                    VP::text));
    cards->addCard(
        summaryCard(QStringLiteral("sinash-card-net"), trk("sin.cardNet"), fmtMass(net),
                    trk("sin.cardNetSub",
                        {{QStringLiteral("a"), fmtDec(perProduct.value(QLatin1String("net_area_m2")), 4)}}),
                    kGreen));
    // When a piece does not fit, the sheets card says so in red instead of a count; without a
    // sheet count it shows no data.
    cards->addCard(summaryCard(
        QStringLiteral("sinash-card-sheets"), trk("sin.cardSheets"),
        !fits ? trk("sin.doesNotFitShort")
              : (sheets ? fmtDec(QJsonValue(*sheets)) + QStringLiteral(" ") + trk("sin.sheets")
                        : trk("sin.noData")),
        !fits
            ? trk("sin.doesNotFitHint")
            : (sheets ? trk("sin.cardSheetsSub",
                            {{QStringLiteral("m"), fmtMass(totals.value(QLatin1String("planned_input_g")))}})
                      : trk("sin.noSheetHint")),
        fits ? VP::primary : kRed));
    const QJsonValue residual = totals.value(QLatin1String("planned_nonproduct_g"));
    const QJsonValue residualPercent = totals.value(QLatin1String("plan_residual_percent"));
    // The waste card shows a dash when a piece does not fit, else the planned non-product mass and
    // its percent, each with its own fallback text when absent.
    cards->addCard(summaryCard(
        QStringLiteral("sinash-card-waste"), trk("sin.cardWaste"),
        !fits ? QStringLiteral("—")
              : (residual.isNull() || residual.isUndefined() ? trk("sin.noData") : fmtMass(residual)),
        !fits ? QString()
              : (residualPercent.isNull() || residualPercent.isUndefined()
                     ? trk("sin.noSheetHint")
                     : trk("sin.cardWasteSub", {{QStringLiteral("p"), fmtDec(residualPercent)}})),
        kAmber));
    v->addWidget(cards);

    auto* note = tinted(
        wrapped(QStringLiteral("ⓘ ") + trk("sin.massNote", {{QStringLiteral("m"), fmtDec(net)}}), 11, kGrey),
        kInfoBg);
    note->setObjectName(QStringLiteral("sinash-mass-note"));
    v->addWidget(note);

    // Warning pills.
    const QStringList errors = r.errors();
    const QStringList warnings = r.warnings();
    if (!errors.isEmpty() || !warnings.isEmpty()) {
        auto* pills = new FlowBox(6, 6);
        pills->setObjectName(QStringLiteral("sinash-pills"));
        // Entries look like CODE or CODE:detail. The code is looked up as sin.w.<code>; when
        // l10n::tr hands the key back unchanged, the raw entry is shown.
        auto label = [](const QString& entry) {
            const QString code = entry.section(QLatin1Char(':'), 0, 0);
            const QString key = QStringLiteral("sin.w.") + code;
            const QString found = l10n::tr(key);
            return found == key ? entry : found;
        };
        for (const QString& e : errors)
            pills->addWidget(new Pill(label(e), kRed, {}, true));
        for (const QString& w : warnings) {
            // This warning never becomes a pill.
            if (w != QLatin1String("WEIGHT_EXCLUDES_INK_VARNISH_GLUE"))
                pills->addWidget(new Pill(label(w), kAmber, {}, true));
        }
        // An estimated result gets its own amber pill, but only inside the pills box, which exists
        // only when there are errors or warnings.
        if (r.validity() == QLatin1String("estimated"))
            pills->addWidget(new Pill(trk("sin.estimated"), kAmber, {}, true));
        v->addWidget(pills);
    }

    // Pieces table.
    const qint64 runQuantity = r.quantity().value_or(0);
    QList<QStringList> pieceRows;
    for (const ComponentResult& comp : r.components()) {
        const QJsonObject raw = comp.raw();
        const QJsonObject bbox = asMap(raw.value(QLatin1String("bbox_mm")));
        const QJsonObject bboxCm = asMap(raw.value(QLatin1String("bbox_cm")));
        // Centimetres from bbox_cm, else millimetres divided by 10: a w of 215 mm without a cm
        // value gives 21.5 with 2 decimals; neither gives —.
        auto cm = [&](const char* k) {
            const QJsonValue c = bboxCm.value(QLatin1String(k));
            if (!c.isNull() && !c.isUndefined())
                return fmtDec(c, 2);
            const auto mm = asDouble(bbox.value(QLatin1String(k)));
            return mm ? fmtDec(QJsonValue(*mm / 10), 2) : QStringLiteral("—");
        };
        const QString cut = fmtDec(bbox.value(QLatin1String("w"))) + QStringLiteral("×") +
                            fmtDec(bbox.value(QLatin1String("h"))) + QStringLiteral(" mm (") + cm("w") +
                            QStringLiteral("×") + cm("h") + QStringLiteral(" cm)");
        const QString area = fmtDec(raw.value(QLatin1String("cut_area_m2")), 4) + QStringLiteral(" m² (") +
                             fmtDec(raw.value(QLatin1String("cut_area_cm2")), 2) + QStringLiteral(" cm²)");
        const QJsonValue gsm = raw.value(QLatin1String("gsm"));
        QString gsmText = QStringLiteral("—");
        if (!gsm.isNull() && !gsm.isUndefined()) {
            gsmText = fmtDec(gsm) + QStringLiteral(" g/m²");
            // A gsm from a test source is marked with the test-value text.
            if (textOr(raw.value(QLatin1String("gsm_source"))) == QLatin1String("test"))
                gsmText += QStringLiteral(" (") + trk("sin.testValue") + QStringLiteral(")");
        }
        // A missing per-product count counts as 1; the cell reads count × run quantity = required
        // pieces.
        const qint64 perProductCount = asInt(raw.value(QLatin1String("quantity_per_product"))).value_or(1);
        const QString pcs = QString::number(perProductCount) + QStringLiteral(" × ") +
                            fmtDec(r.raw().value(QLatin1String("quantity"))) + QStringLiteral(" = ") +
                            fmtDec(intText(raw.value(QLatin1String("required_pieces")), QString()));
        const QJsonValue materialName =
            asMap(raw.value(QLatin1String("material"))).value(QLatin1String("name"));
        const QString material = materialName.isNull() || materialName.isUndefined() ? QStringLiteral("—")
                                                                                     : l10n::ln(materialName);
        pieceRows.append({comp.name(), cut, area,
                          fmtDec(raw.value(QLatin1String("holes_area_mm2"))) + QStringLiteral(" mm²"),
                          gsmText, fmtMass(raw.value(QLatin1String("mass_per_piece_g"))), pcs, material});
    }
    Q_UNUSED(runQuantity);
    v->addWidget(table(trk("sin.tblComponents"),
                       {trk("sin.colPart"), trk("sin.colCut"), trk("sin.colArea"), trk("sin.colHoles"),
                        trk("sin.colGsm"), trk("sin.colMass"), trk("sin.colPcs"), trk("sin.colMaterial")},
                       pieceRows, QStringLiteral("sinash-components-table")));

    // Sheet-layout table.
    auto pieceOf = [&r](const LayoutGroup& g) {
        // The component name for a layout group, or the group's component id when no component
        // matches.
        for (const ComponentResult& comp : r.components()) {
            if (comp.id() == g.componentId())
                return comp.name();
        }
        return g.componentId();
    };
    // The sheet table appears only when the result has layout groups.
    if (!r.layouts().isEmpty()) {
        QList<QStringList> rows;
        for (const LayoutGroup& g : r.layouts()) {
            const QJsonObject raw = g.raw();
            // A group that does not fit gets a row of dashes with 0 per sheet.
            if (!g.fits()) {
                rows.append({pieceOf(g), trk("sin.doesNotFitShort"), QStringLiteral("—"), QStringLiteral("—"),
                             QStringLiteral("0"), QStringLiteral("—"), QStringLiteral("—"),
                             QStringLiteral("—"), QStringLiteral("—"), QStringLiteral("—")});
                continue;
            }
            const auto& l = g.layout();
            QString sheet = QStringLiteral("—");
            QString usable = QStringLiteral("—");
            QString grid = QStringLiteral("— × —");
            if (l) {
                sheet = fmtDec(QJsonValue(l->sheetW)) + QStringLiteral("×") + fmtDec(QJsonValue(l->sheetH)) +
                        QStringLiteral(" mm");
                // A usable side in mm, or — when the usable map lacks it.
                const auto uv = [&](const char* k) {
                    return l->usable.contains(QLatin1String(k))
                               ? fmtDec(QJsonValue(l->usable.value(QLatin1String(k))))
                               : QStringLiteral("—");
                };
                usable = uv("w") + QStringLiteral("×") + uv("h") + QStringLiteral(" mm");
                grid = (l->nx ? QString::number(*l->nx) : QStringLiteral("—")) + QStringLiteral(" × ") +
                       (l->ny ? QString::number(*l->ny) : QStringLiteral("—"));
                // A rotated grid is tagged with its angle, for example 4 × 6 (90°).
                if (l->rotationDeg != 0)
                    grid += QStringLiteral(" (") + QString::number(l->rotationDeg) + QStringLiteral("°)");
            }
            // Total, productive, setup and reserve sheets; missing setup and reserve counts read
            // 0, missing totals —.
            const QString needed =
                trk("sin.sheetsBreakdown",
                    {{QStringLiteral("t"), intText(raw.value(QLatin1String("total_sheets")))},
                     {QStringLiteral("p"), intText(raw.value(QLatin1String("productive_sheets")))},
                     {QStringLiteral("s"),
                      intText(raw.value(QLatin1String("setup_sheets")), QStringLiteral("0"))},
                     {QStringLiteral("r"),
                      intText(raw.value(QLatin1String("run_reserve_sheets")), QStringLiteral("0"))}});
            rows.append(
                {pieceOf(g), sheet, usable, grid, intText(raw.value(QLatin1String("per_sheet"))), needed,
                 intText(raw.value(QLatin1String("surplus_pieces"))) + QStringLiteral(" (") +
                     fmtMass(raw.value(QLatin1String("surplus_mass_g"))) + QStringLiteral(")"),
                 fmtMass(raw.value(QLatin1String("geometric_residual_g"))) + QStringLiteral(" · ") +
                     fmtDec(raw.value(QLatin1String("geometric_residual_percent"))) + QStringLiteral(" %"),
                 fmtMass(raw.value(QLatin1String("technical_residual_g"))),
                 fmtMass(raw.value(QLatin1String("plan_residual_g"))) + QStringLiteral(" · ") +
                     fmtDec(raw.value(QLatin1String("plan_residual_percent"))) + QStringLiteral(" %")});
        }
        v->addWidget(
            table(trk("sin.tblSheets"),
                  {trk("sin.colPart"), trk("sin.colSheet"), trk("sin.colUsable"), trk("sin.colGrid"),
                   trk("sin.colPerSheet"), trk("sin.colSheetsNeeded"), trk("sin.colSurplus"),
                   trk("sin.colGeoResidual"), trk("sin.colTechResidual"), trk("sin.colTotalResidual")},
                  rows, QStringLiteral("sinash-sheets-table")));
    }

    // Calculation details.
    {
        auto* card = new QFrame;
        card->setObjectName(QStringLiteral("sinash-details"));
        card->setStyleSheet(QStringLiteral(
            "#sinash-details { background: white; border: 1px solid #E5E8EE; border-radius: 12px; }"));
        auto* dv = new QVBoxLayout(card);
        dv->setContentsMargins(12, 8, 12, 10);
        auto* head = new QToolButton;
        head->setObjectName(QStringLiteral("sinash-details-toggle"));
        head->setToolButtonStyle(Qt::ToolButtonTextOnly);
        head->setAutoRaise(true);
        head->setText((detailsOpen_ ? QStringLiteral("▾ ") : QStringLiteral("▸ ")) + trk("sin.details"));
        head->setStyleSheet(
            QStringLiteral("QToolButton { font-weight: 700; font-size: 13px; border: none; }"));
        // detailsOpen_ is a panel member, so the open state survives the rebuild the toggle
        // starts.
        connect(head, &QToolButton::clicked, this, [this] {
            detailsOpen_ = !detailsOpen_;
            rebuildResults();
        });
        dv->addWidget(head, 0, Qt::AlignLeft);
        // The layout method of the first group's layout, empty when there is none.
        const QString method = !r.layouts().isEmpty() && r.layouts().first().layout()
                                   ? r.layouts().first().layout()->layoutMethod.value_or(QString())
                                   : QString();
        // Shown even when collapsed: engine version, layout method and calculation time.
        dv->addWidget(text(r.engineVersion() + QStringLiteral(" · ") + method + QStringLiteral(" · ") +
                               r.calculatedAt().value_or(QString()),
                           11, QFont::Normal, kMuted));
        if (detailsOpen_) {
            auto* grid = new QGridLayout;
            grid->setColumnMinimumWidth(0, 170);
            grid->setHorizontalSpacing(8);
            int row = 0;
            auto kv = [&](const QString& label, const QString& value) {
                grid->addWidget(text(label, 11, QFont::DemiBold, kGrey), row, 0, Qt::AlignTop);
                auto* v = wrapped(value, 11, VP::text);
                v->setTextInteractionFlags(Qt::TextSelectableByMouse);
                grid->addWidget(v, row, 1);
                ++row;
            };
            kv(trk("sin.dEngine"), r.engineVersion());
            kv(trk("sin.dMode"),
               r.mode() == QLatin1String("production_plan") ? trk("sin.modePlan") : trk("sin.modeGeometric"));
            kv(trk("sin.dValidity"),
               r.validity() + QStringLiteral(" · ") +
                   (r.productionReady() ? trk("sin.productionReady") : trk("sin.notProductionReady")));
            kv(trk("sin.dMassBasis"), r.massBasis());
            kv(QStringLiteral("input_hash"), r.inputHash());
            kv(QStringLiteral("geometry_hash"), r.geometryHash());
            kv(QStringLiteral("layout_hash"), r.layoutHash());
            if (r.snapshotId())
                kv(QStringLiteral("measurement_snapshot_id"), QString::number(*r.snapshotId()));
            const QJsonValue balance = r.raw().value(QLatin1String("mass_balance"));
            if (balance.isObject() && !balance.toObject().isEmpty()) {
                const QJsonObject b = balance.toObject();
                // Mass balance: planned input = good + surplus + geometric residual + technical
                // residual, then balanced only when the flag is exactly JSON true, with the
                // difference in grams.
                const QString line =
                    fmtMass(totals.value(QLatin1String("planned_input_g"))) + QStringLiteral(" = ") +
                    fmtDec(totals.value(QLatin1String("good_product_substrate_g"))) + QStringLiteral(" + ") +
                    fmtDec(totals.value(QLatin1String("surplus_product_substrate_g"))) +
                    QStringLiteral(" + ") + fmtDec(totals.value(QLatin1String("geometric_residual_g"))) +
                    QStringLiteral(" + ") + fmtDec(totals.value(QLatin1String("technical_residual_g"))) +
                    QStringLiteral(" g · ") +
                    (b.value(QLatin1String("balanced")) == QJsonValue(true) ? trk("sin.balanced")
                                                                            : trk("sin.notBalanced")) +
                    QStringLiteral(" (Δ ") + fmtDec(b.value(QLatin1String("balance_diff_g"))) +
                    QStringLiteral(" g)");
                kv(trk("sin.dBalance"), line);
            }
            const QJsonValue profile = r.raw().value(QLatin1String("machine_profile_snapshot"));
            // The machine profile is printed as nested key: value text.
            if (profile.isObject() && !profile.toObject().isEmpty())
                kv(trk("sin.dProfile"), mapText(profile));
            dv->addLayout(grid);
            const QStringList trace = r.formulaTrace();
            if (!trace.isEmpty()) {
                dv->addWidget(text(trk("sin.dFormulas"), 11, QFont::Bold, kGrey));
                auto* formulas = new QPlainTextEdit(trace.join('\n'));
                formulas->setObjectName(QStringLiteral("sinash-formulas"));
                formulas->setReadOnly(true);
                formulas->setFont(QFont(QStringLiteral("monospace"), 9));
                formulas->setStyleSheet(QStringLiteral("QPlainTextEdit { background: #F6F8FB; border: none; "
                                                       "border-radius: 8px; padding: 6px; }"));
                // 16 px per formula line plus 20, capped at 220: five lines give 100 px, thirteen
                // or more stop at 220.
                formulas->setFixedHeight(std::min(220, 20 + 16 * static_cast<int>(trace.size())));
                dv->addWidget(formulas);
            }
        }
        v->addWidget(card);
    }
    col->addWidget(block);
    return column;
}

void MeasurementPanel::rebuildDrawing() {
    if (!c_)
        return;
    if (drawingContent_)
        drawingContent_->deleteLater();
    // Tabs give the drawing more height than the wide frame.
    drawingContent_ = buildDrawing(frame_ == Frame::wide ? 300 : 360);
    drawingContent_->setParent(drawingHost_);
    drawingHost_->layout()->addWidget(drawingContent_);
}

QWidget* MeasurementPanel::buildDrawing(int drawingHeight) {
    const MeasurementController& c = *c_;
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("sinash-drawing"));
    card->setStyleSheet(QStringLiteral(
        "#sinash-drawing { background: white; border: 1px solid #E5E8EE; border-radius: 12px; }"));
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(12, 10, 12, 10);
    v->setSpacing(8);

    // What to draw.
    const QList<LayoutGroup> groups = c.result() ? c.result()->layouts() : QList<LayoutGroup>();
    // A new result may have fewer groups; an index past the end falls back to the first.
    if (group_ >= groups.size())
        group_ = 0;
    const LayoutGroup* group = groups.isEmpty() ? nullptr : &groups.at(group_);
    std::optional<ComponentResult> piece;
    // The piece is the component of the chosen group, else the first component.
    if (c.result() && !c.result()->components().isEmpty()) {
        if (group) {
            for (const ComponentResult& comp : c.result()->components()) {
                if (comp.id() == group->componentId()) {
                    piece = comp;
                    break;
                }
            }
        }
        if (!piece)
            piece = c.result()->components().first();
    }
    std::optional<QJsonObject> outline = piece ? piece->outline() : std::nullopt;
    // Without a contour in the result, the revision component with the piece's id supplies it,
    // else the revision's first component.
    if (!outline && c.revision()) {
        if (piece) {
            for (const RevisionComponent& rc : c.revision()->components) {
                if (rc.id == piece->id()) {
                    outline = rc.outline;
                    break;
                }
            }
        }
        if (!outline && !c.revision()->components.isEmpty())
            outline = c.revision()->components.first().outline;
    }
    const std::optional<MeasuredSheetLayout> layout = group ? group->layout() : std::nullopt;

    // Header.
    auto* head = new QHBoxLayout;
    head->setSpacing(6);
    QString title = trk("sin.noModule");
    // Title: simple sheet, else the module name when not empty, else the no-module text.
    if (c.simpleSheet())
        title = trk("sin.simpleSheet");
    else if (c.module() && !textOr(c.module()->value(QLatin1String("name"))).isEmpty())
        title = textOr(c.module()->value(QLatin1String("name")));
    auto* titleLabel = text(title, 14, QFont::Bold);
    titleLabel->setObjectName(QStringLiteral("sinash-drawing-title"));
    titleLabel->setMinimumWidth(40);
    // The Ignored horizontal policy lets a long title be cut rather than widen the header.
    titleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    head->addWidget(titleLabel, 1);
    if (c.revision()) {
        const bool parametric = c.revision()->dimensionMode == QLatin1String("parametric");
        // Revision pills: parametric in green or fixed in amber, then the revision number.
        head->addWidget(new Pill(parametric ? trk("sin.parametricBadge") : trk("sin.fixedBadge"),
                                 parametric ? kGreen : kAmber, {}, true));
        head->addWidget(
            new Pill(QStringLiteral("rev ") + QString::number(c.revision()->revisionNo), kGrey, {}, true));
    }
    // View 0 is the contour, 1 the sheet layout; the value is parsed back with toInt and the
    // drawing rebuilt.
    head->addWidget(segmented(QStringLiteral("sinash-view"),
                              {{"0", trk("sin.view2d")}, {"1", trk("sin.viewLayout")}},
                              QString::number(view_), [this](const QString& value) {
                                  view_ = value.toInt();
                                  rebuildDrawing();
                              }));
    v->addLayout(head);

    // Group chips.
    if (groups.size() >= 2 && c.result()) {
        auto* chips = new FlowBox(6, 6);
        chips->setObjectName(QStringLiteral("sinash-group-chips"));
        for (int i = 0; i < groups.size(); ++i) {
            QString label = groups.at(i).componentId();
            for (const ComponentResult& comp : c.result()->components()) {
                if (comp.id() == groups.at(i).componentId()) {
                    label = comp.name();
                    break;
                }
            }
            auto* chip = new QPushButton(label);
            chip->setObjectName(QStringLiteral("sinash-group-%1").arg(i));
            chip->setCheckable(true);
            chip->setChecked(i == group_);
            chip->setStyleSheet(
                i == group_
                    ? QStringLiteral(
                          "QPushButton { background: %1; color: white; border: none; padding: 4px 10px; }")
                          .arg(VP::primary.name())
                    : QStringLiteral("QPushButton { padding: 4px 10px; }"));
            // Choosing a chip stores its index and rebuilds only the drawing.
            connect(chip, &QPushButton::clicked, this, [this, i] {
                group_ = i;
                rebuildDrawing();
            });
            chips->addWidget(chip);
        }
        v->addWidget(chips);
    }

    // Drawing box.
    auto* box = new DrawingBox;
    box->setFixedHeight(drawingHeight);
    QWidget* content = nullptr;
    // The layout view needs a layout for the chosen group; without one, the contour branches below
    // are used even in view 1.
    if (view_ == 1 && layout) {
        // A layout that does not fit shows a red message instead of the sheet.
        if (layout->fits) {
            auto* sheet = new SheetLayoutView(box);
            sheet->setObjectName(QStringLiteral("sinash-sheet-view"));
            sheet->setLayoutData(*layout, outline);
            content = sheet;
        } else {
            content = new QWidget(box);
            content->setObjectName(QStringLiteral("sinash-does-not-fit"));
            auto* dv = new QVBoxLayout(content);
            dv->addStretch(1);
            auto* mark = text(QStringLiteral("⛶"), 40, QFont::Bold, kRed);
            mark->setAlignment(Qt::AlignCenter);
            dv->addWidget(mark);
            auto* t = text(trk("sin.doesNotFit"), 14, QFont::Bold, kRed);
            t->setAlignment(Qt::AlignCenter);
            dv->addWidget(t);
            auto* h = wrapped(trk("sin.doesNotFitHint"), 12, kMuted);
            h->setAlignment(Qt::AlignCenter);
            dv->addWidget(h);
            dv->addStretch(1);
        }
    } else if (!outline) {
        content = new QWidget(box);
        content->setObjectName(QStringLiteral("sinash-no-outline"));
        auto* dv = new QVBoxLayout(content);
        auto* m = wrapped(c.simpleSheet() || c.revision() ? trk("sin.noGeometry") : trk("sin.pickModuleHint"),
                          12, kMuted);
        m->setAlignment(Qt::AlignCenter);
        dv->addWidget(m, 1);
    } else {
        auto* view = new OutlineView(box);
        view->setObjectName(QStringLiteral("sinash-outline-view"));
        // The contour is labelled with the piece name when there is a piece.
        view->setOutline(outline, piece ? piece->name() : QString());
        content = view;
    }
    box->layers.append(content);
    // A result from older inputs or during loading is veiled, with the stale chip centred at the
    // top; with no result yet, loading shows a centred spinner instead.
    if (c.result() && (c.status() == MeasureStatus::loading || c.stale())) {
        auto* veil = new Veil(box);
        veil->setObjectName(QStringLiteral("sinash-veil"));
        box->layers.append(veil);
        QWidget* chip = staleChip(c);
        chip->setParent(box);
        chip->setProperty("centreTop", true);
        box->layers.append(chip);
    } else if (!c.result() && c.status() == MeasureStatus::loading) {
        auto* spinner = new RingSpinner(28, VP::primary, box);
        spinner->setObjectName(QStringLiteral("sinash-spinner"));
        spinner->setProperty("centre", true);
        box->layers.append(spinner);
    }
    v->addWidget(box);

    // Footer.
    auto* foot = new QHBoxLayout;
    // The legend explains the sheet marks; the contour view gets a short hint instead.
    if (view_ == 1 && layout)
        foot->addWidget(new LayoutLegend(trk("sin.legendPiece"), trk("sin.legendWaste"),
                                         trk("sin.legendMargin"), trk("sin.legendEnvelope")),
                        1);
    else
        foot->addWidget(text(trk("sin.outlineHint"), 11, QFont::Normal, kMuted), 1);
    // The grid summary only for a fitting layout; group is non-null here because layout came from
    // it.
    if (layout && layout->fits) {
        auto* line =
            text(trk("sin.layoutLine",
                     {{QStringLiteral("nx"), layout->nx ? QString::number(*layout->nx) : QStringLiteral("—")},
                      {QStringLiteral("ny"), layout->ny ? QString::number(*layout->ny) : QStringLiteral("—")},
                      {QStringLiteral("n"), intText(group->raw().value(QLatin1String("per_sheet")))},
                      {QStringLiteral("rot"), layout->rotationDeg}}),
                 11, QFont::Bold, kGrey);
        line->setObjectName(QStringLiteral("sinash-layout-line"));
        foot->addWidget(line);
    }
    v->addLayout(foot);
    return card;
}

} // namespace measurement
