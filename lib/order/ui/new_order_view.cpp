/*
 * Shows the new-order form for NewOrderViewState on a stacked page: a loading bar, a catalogue
 * error, or the form itself. In the form, the product and finishing sections sit beside or above
 * the calculation summary depending on the width. Input widgets only forward user edits to the
 * state. The state's changed and layoutTickChanged signals start a zero-interval single-shot
 * timer, so many changes in one event lead to one refresh(), which copies the state back into
 * every widget. Combos, dimension fields and finishing boxes are rebuilt only when a signature
 * changes; the banner, breakdown, totals and extras are rebuilt on every refresh.
 */
#include "order/ui/new_order_view.h"

#include "core/json_read.h"
#include "geometry/sheet_drawing.h"
#include "l10n/l10n.h"
#include "order/catalog_texts.h"
#include "order/dims.h"
#include "order/ui/extra_dialog.h"
#include "order/ui/order_icons.h"
#include "ui/elided_label.h"
#include "ui/theme.h"
#include "ui/vp_card.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSlider>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

#include <cmath>

namespace {

// Widgets may be in the middle of a signal of their own: they leave at once and are deleted later.
void clearLayout(QLayout* layout) {
    // Takes items until the layout is empty. The three branches handle widgets, nested layouts,
    // and spacers or stretches.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
            delete item;
        } else if (QLayout* l = item->layout()) {
            clearLayout(l);
            delete l; // the item is the layout itself
        } else {
            delete item;
        }
    }
}

// setText moves the cursor and clears undo, so it is called only when the text really differs. A
// null edit is ignored.
void setTextIfChanged(QLineEdit* edit, const QString& text) {
    if (edit && edit->text() != text)
        edit->setText(text);
}

// An absent bound gives an empty string, so a range with only a minimum still formats.
QString plain(std::optional<double> v) {
    if (!v)
        return {};
    return fmtTrimmed(*v, 1);
}

// Only the unselected style greys the text when the chip is disabled, which is how chips look in
// manual cut mode.
QString chipStyle(bool selected) {
    return selected ? QStringLiteral("QPushButton { background: %1; color: %2; border: 1.2px solid %2;"
                                     " border-radius: 10px; padding: 8px 14px; }")
                          .arg(VP::selectedBackground.name(), VP::primary.name())
                    : QStringLiteral("QPushButton { background: white; color: %1; border: 1.2px solid %2;"
                                     " border-radius: 10px; padding: 8px 14px; }"
                                     "QPushButton:disabled { color: %3; }")
                          .arg(VP::iconGrey.name(), VP::inputBorderDisabled.name(), VP::muted.name());
}

} // namespace

// ---------------------------------------------------------------------------------------------

SplitPreview::SplitPreview(QSize size, QWidget* parent) : QWidget(parent) {
    setFixedSize(size);
}

// Identical values return early, so a refresh that changes nothing does not repaint.
void SplitPreview::setSplit(double sheetW, double sheetH, int cols, int rows) {
    if (w_ == sheetW && h_ == sheetH && cols_ == cols && rows_ == rows)
        return;
    w_ = sheetW;
    h_ = sheetH;
    cols_ = cols;
    rows_ = rows;
    update();
}

void SplitPreview::paintEvent(QPaintEvent*) {
    // Nothing is drawn for a zero size or a count below 1; for example, refreshPartCard passes
    // width 0 when no material is chosen.
    if (!(w_ > 0 && h_ > 0 && cols_ >= 1 && rows_ >= 1))
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF canvas = QRectF(rect()).adjusted(4, 4, -4, -4);
    // Fits a rectangle with the sheet's aspect ratio into the canvas. It tries the full width
    // first and, if that is too tall, the full height. For the 66×44 preview the canvas is 58×36;
    // a 3:2 sheet gives 58×38.7, which is too tall, so the result is 54×36.
    const double q = w_ / h_;
    double dw = canvas.width();
    double dh = dw / q;
    if (dh > canvas.height()) {
        dh = canvas.height();
        dw = q * dh;
    }
    const QRectF r(canvas.center().x() - dw / 2, canvas.center().y() - dh / 2, dw, dh);
    p.setPen(QPen(VP::primary, 1.4));
    p.setBrush(VP::selectedBackground);
    p.drawRect(r);
    p.setPen(QPen(VP::primary, 1));
    // cols - 1 vertical lines and rows - 1 horizontal lines split the sheet into equal cells.
    for (int i = 1; i < cols_; ++i) {
        const double x = r.left() + r.width() * i / cols_;
        p.drawLine(QPointF(x, r.top()), QPointF(x, r.bottom()));
    }
    for (int i = 1; i < rows_; ++i) {
        const double y = r.top() + r.height() * i / rows_;
        p.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
    }
}

SheetLayoutWidget::SheetLayoutWidget(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Two empty layouts, or two equal layouts, cause no update. Otherwise the layout is moved into a
// shared pointer that SheetLayoutView reads.
void SheetLayoutWidget::setLayoutToShow(std::optional<SheetLayout> layout) {
    if (!layout && !layout_)
        return;
    if (layout && layout_ && *layout == *layout_)
        return;
    layout_ = layout ? std::make_shared<const SheetLayout>(std::move(*layout)) : nullptr;
    updateGeometry();
    update();
}

int SheetLayoutWidget::heightForWidth(int width) const {
    // Height follows the layout's aspect ratio, or 1.4 without a layout, clamped to 60…420 px. For
    // example, a width of 320 with ratio 1.4 gives 229.
    const double ratio = layout_ ? SheetLayoutView(layout_).aspectRatio() : 1.4;
    return std::clamp(int(std::lround(width / ratio)), 60, 420);
}

QSize SheetLayoutWidget::sizeHint() const {
    return {320, heightForWidth(320)};
}

void SheetLayoutWidget::paintEvent(QPaintEvent*) {
    if (!layout_)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const SheetLayoutView view(layout_);
    const double ratio = view.aspectRatio();
    double w = width();
    // Same fitting as SplitPreview: the full width first, then the full height if that is too
    // tall.
    double h = w / ratio;
    if (h > height()) {
        h = height();
        w = h * ratio;
    }
    // The drawing is centred horizontally and stays at the top edge.
    p.translate((width() - w) / 2, 0);
    view.paint(p, QSizeF(w, h));
}

// ---------------------------------------------------------------------------------------------

NewOrderView::NewOrderView(NewOrderViewState* state, QWidget* parent) : QWidget(parent), state_(state) {
    setObjectName(QStringLiteral("new-order-view"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    pages_ = new QStackedWidget(this);
    column->addWidget(pages_);

    auto* loading = new QWidget(pages_);
    {
        auto* l = new QVBoxLayout(loading);
        auto* bar = new QProgressBar(loading);
        bar->setObjectName(QStringLiteral("order-catalog-loading"));
        // A 0…0 range makes the bar an endless busy indicator.
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setFixedSize(180, 6);
        l->addStretch(1);
        l->addWidget(bar, 0, Qt::AlignCenter);
        l->addStretch(1);
    }
    auto* failed = new QWidget(pages_);
    {
        auto* l = new QVBoxLayout(failed);
        errorLabel_ = VP::plainLabel(QString(), 15, QFont::Normal, VP::error, failed);
        errorLabel_->setObjectName(QStringLiteral("order-catalog-error"));
        errorLabel_->setAlignment(Qt::AlignCenter);
        errorLabel_->setWordWrap(true);
        l->addWidget(errorLabel_);
    }
    // refresh switches pages by index, so this order must stay: 0 for loading, 1 for the error, 2
    // for the form.
    pages_->addWidget(loading);
    pages_->addWidget(failed);
    pages_->addWidget(buildForm());

    // Changes are shown once the current event is done, several at a time.
    refreshTimer_ = new QTimer(this);
    refreshTimer_->setSingleShot(true);
    refreshTimer_->setInterval(0);
    connect(refreshTimer_, &QTimer::timeout, this, &NewOrderView::refresh);
    // qOverload picks the argument-less start. A start while the timer is already pending restarts
    // it, so a burst of signals still gives one refresh.
    connect(state_, &NewOrderViewState::changed, refreshTimer_, qOverload<>(&QTimer::start));
    connect(state_, &NewOrderViewState::layoutTickChanged, refreshTimer_, qOverload<>(&QTimer::start));
    // Fills the widgets from the state before the first signal arrives.
    refresh();
}

QWidget* NewOrderView::buildForm() {
    auto* scroll = new QScrollArea(pages_);
    scroll->setObjectName(QStringLiteral("order-form-scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    contentLayout_ = new QBoxLayout(QBoxLayout::TopToBottom, content);
    contentLayout_->setContentsMargins(20, 16, 20, 20);
    contentLayout_->setSpacing(16);

    auto* sections = new QWidget(content);
    auto* sv = new QVBoxLayout(sections);
    sv->setContentsMargins(0, 0, 0, 0);
    sv->setSpacing(16);
    sv->addWidget(
        section(QStringLiteral("01"), l10n::tr(QStringLiteral("o.new.secProduct")), buildProductSection()));
    sv->addWidget(section(QStringLiteral("02"), l10n::tr(QStringLiteral("o.new.secFinishing")),
                          buildFinishingSection()));
    sv->addStretch(1);
    contentLayout_->addWidget(sections, 1);
    // summary_ must exist before any resize event reaches applyWidth.
    summary_ = buildSummary();
    contentLayout_->addWidget(summary_, 0, Qt::AlignTop);
    scroll->setWidget(content);
    return scroll;
}

void NewOrderView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyWidth(event->size().width());
}

// At or above wideBreakpoint the summary sits to the right at summaryWidth. Below it the summary
// stacks under the sections, and both width limits are lifted again because setFixedWidth set
// them.
void NewOrderView::applyWidth(int width) {
    const bool wide = width >= wideBreakpoint;
    sideBySide_ = wide;
    contentLayout_->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    if (wide)
        summary_->setFixedWidth(summaryWidth);
    else {
        summary_->setMinimumWidth(0);
        summary_->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    // Top alignment keeps the summary card from stretching to the height of the sections when side
    // by side.
    contentLayout_->setAlignment(summary_, wide ? Qt::AlignTop : Qt::Alignment());
}

QWidget* NewOrderView::section(const QString& number, const QString& title, QWidget* child) {
    auto* inner = new QWidget;
    auto* v = new QVBoxLayout(inner);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(14);
    auto* head = new QHBoxLayout;
    auto* badge = VP::plainLabel(number, 12, QFont::Bold, VP::white);
    badge->setAlignment(Qt::AlignCenter);
    // A 30 px square with a 15 px radius draws the badge as a circle.
    badge->setFixedSize(30, 30);
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 15px;").arg(VP::primary.name()));
    head->addWidget(badge);
    head->addWidget(VP::plainLabel(title, 17, QFont::Bold, VP::text), 1);
    v->addLayout(head);
    v->addWidget(child);
    auto* card = new VpCard(inner, 18);
    return card;
}

QWidget* NewOrderView::field(const QString& caption, QWidget* child) {
    auto* box = new QWidget;
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(7);
    v->addWidget(VP::plainLabel(caption, 13, QFont::DemiBold, VP::muted));
    v->addWidget(child);
    return box;
}

QLineEdit* NewOrderView::textInput(Field f, const QString& objectName) {
    auto* edit = new QLineEdit;
    edit->setObjectName(objectName);
    // Starts with the state's text, so a field rebuilt later shows the current value at once.
    edit->setText(state_->text(f));
    // textEdited fires only on user edits, so refresh's setText does not write back into the
    // state.
    connect(edit, &QLineEdit::textEdited, this, [this, f](const QString& text) { state_->edit(f, text); });
    // Registering the edit lets refresh keep it in sync. A second input for the same field
    // replaces the first in inputs_.
    inputs_.insert(f, edit);
    return edit;
}

QWidget* NewOrderView::buildProductSection() {
    auto* box = new QWidget;
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(14);

    QLineEdit* name = textInput(Field::name, QStringLiteral("order-name"));
    name->setPlaceholderText(l10n::tr(QStringLiteral("o.new.orderNameHint")));
    v->addWidget(field(l10n::tr(QStringLiteral("o.new.orderName")), name));

    auto* pick = new QHBoxLayout;
    pick->setSpacing(12);
    categoryBox_ = new QComboBox;
    categoryBox_->setObjectName(QStringLiteral("order-category"));
    categoryBox_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    categoryBox_->setMinimumContentsLength(8);
    connect(categoryBox_, &QComboBox::activated, this, [this](int index) {
        const QVariant id = categoryBox_->itemData(index);
        // Items carry the id as data. An index without valid data is ignored instead of choosing
        // id 0.
        if (id.isValid())
            state_->chooseCategory(id.toLongLong());
    });
    materialBox_ = new QComboBox;
    materialBox_->setObjectName(QStringLiteral("order-material"));
    materialBox_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    materialBox_->setMinimumContentsLength(8);
    connect(materialBox_, &QComboBox::activated, this, [this](int index) {
        const QVariant id = materialBox_->itemData(index);
        if (id.isValid())
            state_->chooseMaterial(id.toLongLong());
    });
    pick->addWidget(field(l10n::tr(QStringLiteral("o.new.category")), categoryBox_), 1);
    pick->addWidget(field(l10n::tr(QStringLiteral("o.new.material")), materialBox_), 1);
    v->addLayout(pick);

    v->addWidget(field(l10n::tr(QStringLiteral("o.new.division")), buildDivisionRow()));

    auto* bannerBox = new QWidget;
    bannerHost_ = new QVBoxLayout(bannerBox);
    bannerHost_->setContentsMargins(0, 0, 0, 0);
    v->addWidget(bannerBox);

    dimsHost_ = new QWidget;
    dimsRow_ = new QHBoxLayout(dimsHost_);
    dimsRow_->setContentsMargins(0, 0, 0, 0);
    dimsRow_->setSpacing(12);
    v->addWidget(dimsHost_);

    v->addWidget(buildPartCard());
    v->addWidget(buildLayoutCard());
    return box;
}

QWidget* NewOrderView::buildDivisionRow() {
    auto* box = new QWidget;
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    // The chip order must stay 0, 2, 4, 6, because refresh maps chip i to division i × 2.
    for (int division : {0, 2, 4, 6}) {
        auto* chip = new QPushButton(division == 0 ? l10n::tr(QStringLiteral("o.new.divNone"))
                                                   : QString::number(division));
        chip->setObjectName(QStringLiteral("order-div-%1").arg(division));
        connect(chip, &QPushButton::clicked, this, [this, division] { state_->setDivision(division); });
        divisionChips_.append(chip);
        row->addWidget(chip);
    }
    manualToggle_ = new QPushButton(l10n::tr(QStringLiteral("o.new.manual")));
    manualToggle_->setObjectName(QStringLiteral("order-manual-cut"));
    // The button toggles by writing the opposite of the state's current value, not by keeping a
    // checked state of its own.
    connect(manualToggle_, &QPushButton::clicked, this,
            [this] { state_->setManualCut(!state_->manualCut()); });
    row->addWidget(manualToggle_);
    row->addStretch(1);
    divisionPreview_ = new SplitPreview(QSize(66, 44));
    divisionPreview_->setObjectName(QStringLiteral("order-div-preview"));
    row->addWidget(divisionPreview_);
    v->addLayout(row);

    cutRow_ = new QWidget;
    auto* cut = new QHBoxLayout(cutRow_);
    cut->setContentsMargins(0, 0, 0, 0);
    cut->setSpacing(12);
    cut->addWidget(field(l10n::tr(QStringLiteral("o.new.cutWidth")),
                         textInput(Field::cutWidth, QStringLiteral("order-cut-width"))),
                   1);
    cut->addWidget(field(l10n::tr(QStringLiteral("o.new.cutHeight")),
                         textInput(Field::cutHeight, QStringLiteral("order-cut-height"))),
                   1);
    cut->addStretch(1);
    v->addWidget(cutRow_);
    return box;
}

QWidget* NewOrderView::buildPartCard() {
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("order-part-card"));
    card->setStyleSheet(
        QStringLiteral("#order-part-card { background: %1; border: 1px solid %2; border-radius: 12px; }")
            .arg(VP::pageBackground.name(), VP::divider.name()));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(14);
    partPreview_ = new SplitPreview(QSize(130, 90));
    row->addWidget(partPreview_);
    auto* text = new QVBoxLayout;
    text->setSpacing(4);
    partTitle_ = VP::plainLabel(QString(), 14, QFont::Bold, VP::text);
    partValue_ = VP::plainLabel(QString(), 13, QFont::Normal, VP::muted);
    partValue_->setTextFormat(Qt::PlainText);
    partInfo_ = VP::plainLabel(QString(), 12, QFont::Normal, VP::muted);
    text->addWidget(partTitle_);
    text->addWidget(partValue_);
    text->addWidget(partInfo_);
    row->addLayout(text, 1);
    partAction_ = new QPushButton(orderIcon(OrderIcon::rotate, VP::primary), QString());
    partAction_->setObjectName(QStringLiteral("order-part-rotate"));
    partAction_->setToolTip(l10n::tr(QStringLiteral("o.new.rotate")));
    connect(partAction_, &QPushButton::clicked, this, [this] {
        // In manual mode, rotating swaps the cut width and height texts; the width is saved first
        // because the first edit overwrites it. Otherwise the button moves to the state's next
        // grid index.
        if (state_->manualCut()) {
            const QString w = state_->text(Field::cutWidth);
            state_->edit(Field::cutWidth, state_->text(Field::cutHeight));
            state_->edit(Field::cutHeight, w);
        } else {
            state_->setGridIndex(state_->gridIndex() + 1);
        }
    });
    row->addWidget(partAction_, 0, Qt::AlignVCenter);
    return card;
}

QWidget* NewOrderView::buildLayoutCard() {
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("order-layout-card"));
    card->setStyleSheet(
        QStringLiteral("#order-layout-card { background: white; border: 1px solid %1; border-radius: 12px; }")
            .arg(VP::divider.name()));
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(14, 12, 14, 12);
    v->setSpacing(8);
    auto* head = new QHBoxLayout;
    head->addWidget(VP::plainLabel(l10n::tr(QStringLiteral("o.new.layoutTitle")), 14, QFont::Bold, VP::text));
    head->addStretch(1);
    layoutCount_ = VP::plainLabel(QString(), 14, QFont::Bold, VP::primary);
    layoutCount_->setObjectName(QStringLiteral("order-layout-count"));
    head->addWidget(layoutCount_);
    v->addLayout(head);
    layoutHint_ = VP::plainLabel(QString(), 12, QFont::Normal, VP::muted);
    layoutHint_->setWordWrap(true);
    v->addWidget(layoutHint_);
    layoutView_ = new SheetLayoutWidget;
    layoutView_->setObjectName(QStringLiteral("order-layout-view"));
    layoutView_->setMaximumHeight(260);
    v->addWidget(layoutView_);
    optimizeBox_ = new QCheckBox(l10n::tr(QStringLiteral("o.new.optimize")));
    optimizeBox_->setObjectName(QStringLiteral("order-optimize"));
    // clicked, not toggled, so refresh's setChecked does not send the value back.
    connect(optimizeBox_, &QCheckBox::clicked, this, [this](bool on) { state_->setOptimize(on); });
    v->addWidget(optimizeBox_);
    return card;
}

QWidget* NewOrderView::buildFinishingSection() {
    auto* box = new QWidget;
    finishingList_ = new QVBoxLayout(box);
    finishingList_->setContentsMargins(0, 0, 0, 0);
    finishingList_->setSpacing(6);
    return box;
}

QWidget* NewOrderView::buildSummary() {
    auto* inner = new QWidget;
    auto* v = new QVBoxLayout(inner);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);

    auto* head = new QHBoxLayout;
    auto* title = new ElidedLabel(l10n::tr(QStringLiteral("o.new.calcTitle")));
    title->setFont(VP::font(17, QFont::Bold));
    head->addWidget(title, 1);
    auto* reset =
        new QPushButton(orderIcon(OrderIcon::refresh, VP::primary), l10n::tr(QStringLiteral("o.new.reset")));
    reset->setObjectName(QStringLiteral("order-reset"));
    reset->setStyleSheet(QStringLiteral("QPushButton { padding: 6px 10px; }"));
    // Resetting goes straight to the state; the view follows through the changed signal.
    connect(reset, &QPushButton::clicked, state_, &NewOrderViewState::resetPage);
    head->addWidget(reset);
    auto* pill = VP::plainLabel(l10n::tr(QStringLiteral("o.new.auto")), 11, QFont::DemiBold, VP::primary);
    pill->setStyleSheet(QStringLiteral("background: %1; border-radius: 9px; padding: 3px 8px;")
                            .arg(VP::selectedBackground.name()));
    head->addWidget(pill);
    v->addLayout(head);

    summaryTitle_ = VP::plainLabel(QString(), 15, QFont::Bold, VP::text);
    summaryTitle_->setObjectName(QStringLiteral("order-summary-title"));
    summaryTitle_->setWordWrap(true);
    v->addWidget(summaryTitle_);

    lockedCaption_ = VP::plainLabel(QString(), 12, QFont::Normal, VP::muted);
    lockedCaption_->setWordWrap(true);
    v->addWidget(lockedCaption_);
    lockedDimsHost_ = new QWidget;
    lockedDimsHost_->setObjectName(QStringLiteral("order-summary-dims"));
    lockedDims_ = new QVBoxLayout(lockedDimsHost_);
    lockedDims_->setContentsMargins(0, 0, 0, 0);
    lockedDims_->setSpacing(6);
    v->addWidget(lockedDimsHost_);
    netLine_ = VP::plainLabel(QString(), 12, QFont::Bold, VP::text);
    netLine_->setObjectName(QStringLiteral("order-summary-net"));
    netLine_->setWordWrap(true);
    v->addWidget(netLine_);
    approxNote_ =
        VP::plainLabel(l10n::tr(QStringLiteral("o.new.approxNote")), 12, QFont::Normal, orderWarningColor());
    approxNote_->setObjectName(QStringLiteral("order-summary-approx"));
    approxNote_->setWordWrap(true);
    v->addWidget(approxNote_);
    summaryLine_ = VP::plainLabel(QString(), 12, QFont::Normal, VP::muted);
    summaryLine_->setWordWrap(true);
    v->addWidget(summaryLine_);
    v->addWidget(VP::makeDivider());

    priceBusy_ = new QProgressBar;
    priceBusy_->setObjectName(QStringLiteral("order-price-busy"));
    priceBusy_->setRange(0, 0);
    priceBusy_->setTextVisible(false);
    priceBusy_->setFixedHeight(4);
    v->addWidget(priceBusy_);
    priceState_ = VP::plainLabel(QString(), 13, QFont::Normal, VP::muted);
    priceState_->setObjectName(QStringLiteral("order-price-state"));
    priceState_->setWordWrap(true);
    v->addWidget(priceState_);
    auto* breakdownBox = new QWidget;
    breakdown_ = new QVBoxLayout(breakdownBox);
    breakdown_->setContentsMargins(0, 0, 0, 0);
    breakdown_->setSpacing(6);
    v->addWidget(breakdownBox);

    extrasBlock_ = new QWidget;
    auto* ev = new QVBoxLayout(extrasBlock_);
    ev->setContentsMargins(0, 0, 0, 0);
    ev->setSpacing(6);
    ev->addWidget(VP::makeDivider());
    auto* extrasHead = new QHBoxLayout;
    extrasHead->addWidget(VP::plainLabel(l10n::tr(QStringLiteral("o.new.extras")), 14, QFont::Bold, VP::text),
                          1);
    auto* add = new QToolButton;
    add->setObjectName(QStringLiteral("extra-add"));
    add->setIcon(orderIcon(OrderIcon::add, VP::primary));
    add->setToolTip(l10n::tr(QStringLiteral("o.new.extraAdd")));
    add->setAutoRaise(true);
    connect(add, &QToolButton::clicked, this, &NewOrderView::addExtraDialog);
    extrasHead->addWidget(add);
    ev->addLayout(extrasHead);
    extrasList_ = new QVBoxLayout;
    extrasList_->setSpacing(4);
    ev->addLayout(extrasList_);
    v->addWidget(extrasBlock_);

    profitRow_ = new QFrame;
    profitRow_->setObjectName(QStringLiteral("order-profit"));
    profitRow_->setStyleSheet(QStringLiteral("#order-profit { background: %1; border-radius: 10px; }")
                                  .arg(VP::pageBackground.name()));
    auto* pv = new QVBoxLayout(profitRow_);
    pv->setContentsMargins(10, 8, 10, 8);
    auto* pr = new QHBoxLayout;
    pr->addWidget(VP::plainLabel(l10n::tr(QStringLiteral("o.new.markup")), 13, QFont::DemiBold, VP::text), 1);
    auto* pct = new QLineEdit;
    pct->setObjectName(QStringLiteral("order-profit-pct"));
    pct->setAlignment(Qt::AlignCenter);
    pct->setFixedWidth(72);
    pct->setText(state_->text(Field::profitPct));
    connect(pct, &QLineEdit::textEdited, this, [this, pct](const QString& text) {
        // Typed text is cleaned by profitInputText before it reaches the state. For example,
        // typing "150" leaves "100" in the field with the cursor at the end, and only the cleaned
        // text is sent.
        const QString clean = profitInputText(text);
        if (clean != text) {
            pct->setText(clean);
            pct->setCursorPosition(int(clean.size()));
        }
        state_->setProfitPercentText(clean);
    });
    inputs_.insert(Field::profitPct, pct);
    pr->addWidget(pct);
    pr->addWidget(VP::plainLabel(QStringLiteral("%"), 13, QFont::Normal, VP::muted));
    pv->addLayout(pr);
    auto* sliderRow = new QHBoxLayout;
    profitSlider_ = new QSlider(Qt::Horizontal);
    profitSlider_->setObjectName(QStringLiteral("order-profit-slider"));
    // The slider works in hundredths of a percent, so 0…10000 is 0…100 %. Dragging sends a whole
    // percent: 3749 gives 37.49, which roundHalfAway rounds to 37.
    profitSlider_->setRange(0, 10000);
    connect(profitSlider_, &QSlider::sliderMoved, this, [this](int value) {
        state_->setProfitPercentText(QString::number(static_cast<qint64>(roundHalfAway(value / 100.0, 0))));
    });
    sliderRow->addWidget(profitSlider_, 1);
    profitSliderLabel_ = VP::plainLabel(QString(), 12, QFont::DemiBold, VP::muted);
    profitSliderLabel_->setMinimumWidth(52);
    sliderRow->addWidget(profitSliderLabel_);
    pv->addLayout(sliderRow);
    v->addWidget(profitRow_);

    auto* totalsBox = new QWidget;
    totals_ = new QVBoxLayout(totalsBox);
    totals_->setContentsMargins(0, 0, 0, 0);
    totals_->setSpacing(4);
    v->addWidget(totalsBox);

    auto* note = VP::plainLabel(l10n::tr(QStringLiteral("o.new.autoUpdate")), 11, QFont::Normal, VP::muted);
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px; padding: 6px 8px;")
                            .arg(VP::pageBackground.name()));
    v->addWidget(note);
    return new VpCard(inner, 18);
}

// ---------------------------------------------------------------------------------------------

void NewOrderView::refresh() {
    // The loading page shows only while there is no error; an error page wins over loading.
    if (state_->catalogLoading() && !state_->catalogError()) {
        pages_->setCurrentIndex(0);
        return;
    }
    if (state_->catalogError()) {
        errorLabel_->setText(*state_->catalogError());
        pages_->setCurrentIndex(1);
        return;
    }
    pages_->setCurrentIndex(2);
    // Every registered input gets the state's text, which also rolls back edits the state did not
    // accept.
    for (auto it = inputs_.cbegin(); it != inputs_.cend(); ++it)
        setTextIfChanged(it.value(), state_->text(it.key()));
    rebuildCombos();

    const bool manual = state_->manualCut();
    for (int i = 0; i < divisionChips_.size(); ++i) {
        // Manual mode disables the chips and clears their selection, so none looks chosen.
        const int division = i * 2;
        const bool selected = !manual && state_->division() == division;
        divisionChips_[i]->setEnabled(!manual);
        divisionChips_[i]->setStyleSheet(chipStyle(selected));
        divisionChips_[i]->setProperty("selected", selected);
    }
    manualToggle_->setIcon(orderIcon(OrderIcon::hand, manual ? VP::white : VP::iconGrey));
    manualToggle_->setStyleSheet(
        manual ? QStringLiteral("QPushButton { background: %1; color: white; border: 1.6px solid %1;"
                                " border-radius: 10px; padding: 8px 14px; }")
                     .arg(VP::primary.name())
               : chipStyle(false));
    // Manual cut shows the preview as one undivided 3:2 sheet; otherwise it shows the state's
    // grid.
    const GridPreset grid = manual ? GridPreset{1, 1} : state_->gridPreset();
    divisionPreview_->setSplit(3, 2, grid.cols, grid.rows);
    // The cut width and height fields are shown only in manual mode.
    cutRow_->setVisible(manual);

    rebuildBanner();
    rebuildDims();
    refreshPartCard();
    refreshLayoutCard();
    rebuildFinishing();
    refreshSummary();
}

void NewOrderView::rebuildCombos() {
    // The signature holds the category ids, a separator, the chosen category, and the material
    // ids. The material combo is filtered by category, so changing the category alone must rebuild
    // it.
    QStringList sig;
    for (const QJsonObject& c : state_->materialCategories())
        sig.append(toStr(c.value(QStringLiteral("id"))).value_or(QString()));
    sig.append(QStringLiteral("|"));
    sig.append(state_->categoryId() ? QString::number(*state_->categoryId()) : QString());
    for (const QJsonObject& m : state_->materials())
        sig.append(toStr(m.value(QStringLiteral("id"))).value_or(QString()));
    const QString signature = sig.join(',');
    if (signature != combosSignature_) {
        combosSignature_ = signature;
        categoryBox_->clear();
        for (const QJsonObject& c : state_->materialCategories())
            categoryBox_->addItem(l10n::ln(c.value(QStringLiteral("name"))),
                                  toInt(c.value(QStringLiteral("id"))));
        materialBox_->clear();
        for (const QJsonObject& m : state_->materials()) {
            // Without a chosen category every material is listed; with one, only materials whose
            // category_id matches.
            if (state_->categoryId() &&
                toInt(m.value(QStringLiteral("category_id"))) != *state_->categoryId())
                continue;
            QString text = l10n::ln(m.value(QStringLiteral("name")));
            const QJsonValue density = m.value(QStringLiteral("density"));
            // A material with a non-null density gets it appended as a short
            // grams-per-square-metre suffix.
            if (!density.isUndefined() && !density.isNull())
                text += QStringLiteral(" · ") +
                        l10n::tr(QStringLiteral("o.new.gsmShort"),
                                 {{QStringLiteral("d"), toStr(density).value_or(QString())}});
            materialBox_->addItem(text, toInt(m.value(QStringLiteral("id"))));
        }
    }
    categoryBox_->setPlaceholderText(l10n::tr(QStringLiteral("o.new.pickSection")));
    // Index -1 shows the placeholder. findData also gives -1 when the chosen id is not in the
    // combo.
    categoryBox_->setCurrentIndex(state_->categoryId() ? categoryBox_->findData(*state_->categoryId()) : -1);
    materialBox_->setPlaceholderText(l10n::tr(state_->categoryId()
                                                  ? QStringLiteral("o.new.pickMaterial")
                                                  : QStringLiteral("o.new.pickSectionFirst")));
    // The material placeholder asks for a section first while no category is chosen.
    materialBox_->setCurrentIndex(state_->materialId() ? materialBox_->findData(*state_->materialId()) : -1);
}

void NewOrderView::rebuildBanner() {
    // The banner is rebuilt on every refresh; banner_ is null whenever no module is attached.
    clearLayout(bannerHost_);
    banner_ = nullptr;
    const std::optional<AttachedModule>& m = state_->attached();
    if (!m)
        return;
    auto* box = new QFrame;
    box->setObjectName(QStringLiteral("order-attached-module"));
    box->setStyleSheet(QStringLiteral("#order-attached-module { background: %1; border-radius: 10px; }")
                           .arg(VP::selectedBackground.name()));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 10, 12, 10);
    auto* icon = new QLabel;
    icon->setPixmap(orderIcon(OrderIcon::cube, VP::primary).pixmap(22, 22));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* col = new QVBoxLayout;
    col->setSpacing(3);
    auto* chip =
        VP::plainLabel(l10n::tr(QStringLiteral("o.new.moduleChip"), {{QStringLiteral("name"), m->name}}) +
                           QStringLiteral(" · ") + m->code,
                       14, QFont::Bold, VP::text);
    col->addWidget(chip);
    QString status;
    // Status priority: loading the net, then a missing or empty net, then the net size with its
    // suffixes.
    if (m->netLoading)
        status = l10n::tr(QStringLiteral("o.new.moduleNetLoading"));
    else if (!m->net || m->net->isEmpty())
        status = l10n::tr(QStringLiteral("o.new.moduleNetMissing"));
    else {
        // The cm figures are the net's w and h divided by 10, one decimal; for example, 2345 gives
        // 234.5. The raw values also go through schemeMm and netAreaCm2.
        status = l10n::tr(QStringLiteral("o.new.moduleNetCm"),
                          {{QStringLiteral("w"), fmtTrimmed(m->net->w() / 10.0, 1)},
                           {QStringLiteral("h"), fmtTrimmed(m->net->h() / 10.0, 1)},
                           {QStringLiteral("wm"), schemeMm(m->net->w())},
                           {QStringLiteral("hm"), schemeMm(m->net->h())},
                           {QStringLiteral("a"), netAreaCm2(m->net->w(), m->net->h())}});
        // Approximate, measuring and extra-part notes are appended only after a size is known.
        if (m->resizedEstimate)
            status += QStringLiteral(" — ") + l10n::tr(QStringLiteral("o.new.approx"));
        if (m->measuring)
            status += QStringLiteral(" · ") + l10n::tr(QStringLiteral("o.new.moduleNetBusy"));
        if (m->extraParts >= 1)
            status += QStringLiteral(" · ") + l10n::tr(QStringLiteral("o.new.moduleExtraParts"),
                                                       {{QStringLiteral("n"), m->extraParts}});
    }
    auto* statusLabel = VP::plainLabel(status, 12, QFont::Normal, VP::iconGrey);
    statusLabel->setObjectName(QStringLiteral("order-module-net"));
    statusLabel->setWordWrap(true);
    col->addWidget(statusLabel);
    // A module error is shown under the status in any of the three states.
    if (m->error) {
        auto* err = VP::plainLabel(*m->error, 12, QFont::Normal, VP::error);
        err->setObjectName(QStringLiteral("order-module-net-error"));
        err->setWordWrap(true);
        col->addWidget(err);
    }
    row->addLayout(col, 1);
    // A small busy bar shows while the net is loading or being measured.
    if (m->netLoading || m->measuring) {
        auto* spin = new QProgressBar;
        spin->setRange(0, 0);
        spin->setTextVisible(false);
        spin->setFixedSize(28, 4);
        row->addWidget(spin, 0, Qt::AlignVCenter);
    }
    bannerHost_->addWidget(box);
    banner_ = box;
}

// Gives the error text for one locked module dimension, or an empty string when no module is
// attached or it has no such dimension.
QString NewOrderView::dimError(const QString& name) const {
    const std::optional<AttachedModule>& m = state_->attached();
    if (!m)
        return {};
    const ModuleDim* d = m->dim(name);
    if (!d)
        return {};
    QString t = state_->text(state_->dimField(name)).trimmed();
    // A comma is accepted as the decimal point, so "12,5" parses as 12.5.
    t.replace(',', '.');
    bool ok = false;
    const double v = t.toDouble(&ok);
    // Unparsable text shows the dimension's own error, if any.
    if (!ok)
        return d->error.value_or(QString());
    // A value outside min or max shows the range message; an absent bound is printed as an empty
    // string.
    if ((d->min && v < *d->min) || (d->max && v > *d->max))
        return l10n::tr(QStringLiteral("o.new.dimRange"),
                        {{QStringLiteral("min"), plain(d->min)}, {QStringLiteral("max"), plain(d->max)}});
    return d->error.value_or(QString());
}

void NewOrderView::rebuildDims() {
    const bool attached = state_->attached().has_value();
    // With a module attached no editable size fields are built, only quantity and spoilage; the
    // sizes appear locked in the summary instead.
    const QStringList names = attached ? QStringList() : state_->dimNames();
    const QString signature = names.join(',');
    if (signature != dimsSignature_) {
        dimsSignature_ = signature;
        clearLayout(dimsRow_);
        // The removed fields' widgets are being deleted, so their entries leave inputs_. The new
        // ones register again through textInput.
        inputs_.remove(Field::width);
        inputs_.remove(Field::height);
        inputs_.remove(Field::depth);
        inputs_.remove(Field::qty);
        inputs_.remove(Field::braq);
        for (const QString& name : names) {
            QLineEdit* edit = textInput(state_->dimField(name), QStringLiteral("order-dim-") + name);
            dimsRow_->addWidget(
                field(l10n::tr(name == QLatin1String("width") ? QStringLiteral("o.new.width")
                                                              : QStringLiteral("o.new.height")),
                      edit),
                1, Qt::AlignTop);
        }
        dimsRow_->addWidget(
            field(l10n::tr(QStringLiteral("o.new.qty")), textInput(Field::qty, QStringLiteral("order-qty"))),
            1, Qt::AlignTop);
        dimsRow_->addWidget(field(l10n::tr(QStringLiteral("o.new.spoilage")),
                                  textInput(Field::braq, QStringLiteral("order-spoilage"))),
                            1, Qt::AlignTop);
    }

    // With a module the sizes stand locked in the summary panel.
    const std::optional<AttachedModule>& m = state_->attached();
    // A box module lists its dimensions in boxOrder; other modules use the state's dimension
    // names.
    const QStringList locked = m ? (m->isBox() ? m->boxOrder() : state_->dimNames()) : QStringList();
    // The "|box" suffix forces a rebuild when the same names switch between box and flat labels.
    const QString lockedSig = locked.join(',') + (m && m->isBox() ? "|box" : "");
    if (lockedSig != lockedSignature_) {
        lockedSignature_ = lockedSig;
        clearLayout(lockedDims_);
        lockedInputs_.clear();
        lockedErrors_.clear();
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        for (const QString& name : locked) {
            auto* col = new QVBoxLayout;
            col->setSpacing(2);
            QString label;
            // Box fields are labelled L, W or H by the side sideOf reports; any side other than
            // length or width reads H.
            if (m->isBox()) {
                const QString side = m->sideOf(name);
                label = side == QLatin1String("length")  ? QStringLiteral("L")
                        : side == QLatin1String("width") ? QStringLiteral("W")
                                                         : QStringLiteral("H");
            } else {
                label = l10n::tr(name == QLatin1String("width") ? QStringLiteral("o.new.width")
                                                                : QStringLiteral("o.new.height"));
            }
            col->addWidget(VP::plainLabel(label, 12, QFont::Bold, VP::muted));
            auto* edit = new QLineEdit;
            edit->setObjectName(QStringLiteral("order-dim-") + name);
            // Read-only and disabled, so the values can only change through the module; the lock
            // icon repeats the hint.
            edit->setReadOnly(true);
            edit->setEnabled(false);
            edit->setToolTip(l10n::tr(QStringLiteral("o.new.dimLockedHint")));
            edit->addAction(orderIcon(OrderIcon::lock, VP::muted), QLineEdit::TrailingPosition)
                ->setToolTip(l10n::tr(QStringLiteral("o.new.dimLockedHint")));
            col->addWidget(edit);
            auto* err = VP::plainLabel(QString(), 11, QFont::Normal, VP::error);
            err->setWordWrap(true);
            col->addWidget(err);
            row->addLayout(col, 1);
            lockedInputs_.insert(name, edit);
            lockedErrors_.insert(name, err);
        }
        lockedDims_->addLayout(row);
    }
    // Values and errors of the locked fields are updated on every call, not only when the row is
    // rebuilt.
    for (auto it = lockedInputs_.cbegin(); it != lockedInputs_.cend(); ++it) {
        setTextIfChanged(it.value(), state_->text(state_->dimField(it.key())));
        lockedErrors_.value(it.key())->setText(dimError(it.key()));
        // The error label is hidden when empty, so it takes no space.
        lockedErrors_.value(it.key())->setVisible(!dimError(it.key()).isEmpty());
    }
    lockedDimsHost_->setVisible(!locked.isEmpty());
    // The editable fields get the current texts again after a possible rebuild.
    for (auto it = inputs_.cbegin(); it != inputs_.cend(); ++it)
        setTextIfChanged(it.value(), state_->text(it.key()));
}

void NewOrderView::refreshPartCard() {
    const std::optional<QJsonObject> mat = state_->selMat();
    // A missing material or size gives 0, which leaves the sheet info empty and the preview blank.
    const double W = mat ? toDouble(mat->value(QStringLiteral("width_mm"))) : 0;
    const double H = mat ? toDouble(mat->value(QStringLiteral("height_mm"))) : 0;
    const QString info = W > 0 && H > 0 ? NewOrderViewState::sheetWithCm(W, H) : QString();
    if (state_->manualCut()) {
        // In manual mode the part card shows the piece from the cut texts, drawn as a single cell.
        // A dash replaces the size until both sides are positive.
        const double w = cutMmOf(state_->text(Field::cutWidth));
        const double h = cutMmOf(state_->text(Field::cutHeight));
        partTitle_->setText(l10n::tr(QStringLiteral("o.new.manualPiece")));
        partValue_->setText(l10n::tr(QStringLiteral("o.new.pieceSize")) +
                            (w > 0 && h > 0 ? NewOrderViewState::cmMm(w, h) : QStringLiteral("—")));
        // A width of 0 makes setSplit draw nothing, so an incomplete piece leaves the preview
        // empty.
        partPreview_->setSplit(w > 0 && h > 0 ? w : 0, h, 1, 1);
        partAction_->setVisible(true);
    } else {
        const GridPreset g = state_->gridPreset();
        // A 1×1 grid is an undivided sheet. The rotate button shows only for real divisions,
        // because rotating one cell changes nothing.
        const bool divided = g.cols * g.rows != 1;
        partTitle_->setText(divided
                                ? trN(QStringLiteral("o.new.sheetGrid"), g.cols * g.rows,
                                      {{QStringLiteral("cols"), g.cols}, {QStringLiteral("rows"), g.rows}})
                                : l10n::tr(QStringLiteral("o.new.sheetUndivided")));
        const std::optional<QSizeF> part = state_->subSheetSize();
        partValue_->setText(
            l10n::tr(divided ? QStringLiteral("o.new.onePart") : QStringLiteral("o.new.sheetSize")) +
            (part && part->width() > 0 && part->height() > 0
                 ? NewOrderViewState::cmMm(part->width(), part->height())
                 : QStringLiteral("—")));
        partPreview_->setSplit(W > 0 && H > 0 ? W : 0, H, g.cols, g.rows);
        partAction_->setVisible(divided);
    }
    partInfo_->setText(info);
    partInfo_->setVisible(!info.isEmpty());
}

void NewOrderView::refreshLayoutCard() {
    if (!layoutView_)
        return;
    // The layout widget hides when there is no layout or it places nothing, but it keeps the last
    // layout it was given.
    const std::optional<SheetLayout> layout = state_->layoutNow();
    layoutView_->setLayoutToShow(layout);
    layoutView_->setVisible(layout && layout->count() > 0);
    const std::optional<int> per = state_->layoutPerSheet();
    layoutCount_->setText(per ? l10n::tr(QStringLiteral("o.new.perSheet"), {{QStringLiteral("n"), *per}})
                              : QString());
    QString hint;
    // Hint priority: no material, then nesting in progress, then no fit. With a fitting layout the
    // hint is hidden.
    if (!state_->selMat())
        hint = l10n::tr(QStringLiteral("o.new.layoutNoMaterial"));
    else if (state_->nestBusy())
        hint = l10n::tr(QStringLiteral("o.new.nesting"));
    else if (!layout || layout->count() == 0)
        hint = l10n::tr(QStringLiteral("o.new.layoutNoFit"));
    layoutHint_->setText(hint);
    layoutHint_->setVisible(!hint.isEmpty());
    optimizeBox_->setChecked(state_->optimize());
}

void NewOrderView::rebuildFinishing() {
    QStringList sig;
    for (const QJsonObject& f : state_->finishings())
        sig.append(toStr(f.value(QStringLiteral("code"))).value_or(QString()));
    const QString signature = sig.join(',');
    // The boxes depend only on the finishing codes. An unchanged list keeps the boxes and only
    // updates their checks below.
    if (signature != finishingSignature_) {
        finishingSignature_ = signature;
        clearLayout(finishingList_);
        // An empty list shows a hint label instead of boxes.
        if (state_->finishings().isEmpty()) {
            auto* hint = VP::plainLabel(l10n::tr(QStringLiteral("o.new.finishingLater")), 13, QFont::Normal,
                                        VP::muted);
            hint->setWordWrap(true);
            finishingList_->addWidget(hint);
        }
        for (const QJsonObject& f : state_->finishings()) {
            const QString code = toStr(f.value(QStringLiteral("code"))).value_or(QString());
            auto* box = new QCheckBox(l10n::ln(f.value(QStringLiteral("name"))));
            box->setObjectName(QStringLiteral("finishing-") + code);
            connect(box, &QCheckBox::clicked, this,
                    [this, code](bool on) { state_->toggleFinishing(code, on); });
            finishingList_->addWidget(box);
        }
    }
    // mid(10) drops the "finishing-" prefix, which is 10 characters, to recover the code from the
    // object name. The hint label is not a checkbox, so qobject_cast skips it.
    for (int i = 0; i < finishingList_->count(); ++i)
        if (auto* box = qobject_cast<QCheckBox*>(finishingList_->itemAt(i)->widget()))
            box->setChecked(state_->selectedFinishing().contains(box->objectName().mid(10)));
}

void NewOrderView::refreshSummary() {
    const std::optional<AttachedModule>& m = state_->attached();
    summaryTitle_->setText(state_->summaryTitle());
    lockedCaption_->setVisible(m.has_value());
    if (m)
        lockedCaption_->setText(l10n::tr(m->isBox() ? QStringLiteral("o.new.boxSizeCaption")
                                                    : QStringLiteral("o.new.sizeCaption")));
    // The net line needs a module with a non-empty net.
    const bool net = m && m->net && !m->net->isEmpty();
    netLine_->setVisible(net);
    if (net)
        netLine_->setText(moduleNetText(m->net->w(), m->net->h()) +
                          (m->resizedEstimate
                               ? QStringLiteral(" — ") + l10n::tr(QStringLiteral("o.new.approx"))
                               : QString()));
    approxNote_->setVisible(m && m->resizedEstimate);
    const std::optional<QJsonObject> mat = state_->selMat();
    std::optional<QString> materialName;
    // An empty localised material name counts as no name.
    if (mat && !l10n::ln(mat->value(QStringLiteral("name"))).isEmpty())
        materialName = l10n::ln(mat->value(QStringLiteral("name")));
    summaryLine_->setText(state_->summaryLine(state_->whole(Field::qty), materialName));

    const std::optional<QJsonObject>& preview = state_->preview();
    // Busy covers both a running request and one still waiting. An error counts only when not
    // busy, and a price needs a preview with neither. The prompt to enter parameters appears when
    // nothing is running, failed or priced.
    const bool busy = state_->priceLoading() || state_->priceWaiting();
    const bool failed = !busy && state_->priceError().has_value();
    const bool priced = !busy && !failed && preview.has_value();
    priceBusy_->setVisible(busy);
    QString message;
    if (failed)
        message = *state_->priceError();
    else if (!busy && !priced)
        message = l10n::tr(QStringLiteral("o.new.enterParams"));
    priceState_->setText(message);
    priceState_->setStyleSheet(QStringLiteral("color: %1;").arg((failed ? VP::error : VP::muted).name()));
    priceState_->setVisible(!message.isEmpty());

    // Breakdown and totals are cleared and rebuilt on every refresh, and rebuilt only when priced.
    clearLayout(breakdown_);
    clearLayout(totals_);
    // Adds a label–value line; the object name is set only when an id is given.
    auto row = [](QVBoxLayout* into, const QString& label, const QString& value, const QString& id,
                  const QColor& colour, int size = 13) {
        auto* box = new QWidget;
        if (!id.isEmpty())
            box->setObjectName(id);
        auto* h = new QHBoxLayout(box);
        h->setContentsMargins(0, 0, 0, 0);
        auto* l = VP::plainLabel(label, 13, QFont::Normal, VP::muted);
        l->setWordWrap(true);
        h->addWidget(l, 1);
        h->addWidget(VP::plainLabel(value, size, QFont::Bold, colour), 0, Qt::AlignRight | Qt::AlignVCenter);
        into->addWidget(box);
        return box;
    };
    if (priced) {
        for (const CostRow& r : breakdownRows(*preview))
            row(breakdown_, r.label, NewOrderViewState::money(r.amount), r.id, VP::text);
        const SheetPrice sp = sheetPrice(*preview);
        if (sp.missing) {
            auto* warn = VP::plainLabel(l10n::tr(QStringLiteral("o.new.sheetPriceMissing")), 12,
                                        QFont::Normal, VP::error);
            warn->setObjectName(QStringLiteral("order-sheet-price-missing"));
            warn->setWordWrap(true);
            breakdown_->addWidget(warn);
        } else if (sp.price) {
            row(breakdown_, l10n::tr(QStringLiteral("o.new.sheetPrice")), NewOrderViewState::money(*sp.price),
                QStringLiteral("order-sheet-price"), VP::text);
        }
        // The paper box appears only when paperUsage finds the data, using the whole-number
        // quantity from the state.
        if (const std::optional<PaperUsage> u = paperUsage(*preview, state_->whole(Field::qty))) {
            auto* box = new QFrame;
            box->setObjectName(QStringLiteral("order-paper-usage"));
            box->setStyleSheet(QStringLiteral("#order-paper-usage { background: %1; border-radius: 8px; }")
                                   .arg(VP::pageBackground.name()));
            auto* bv = new QVBoxLayout(box);
            bv->setContentsMargins(10, 8, 10, 8);
            bv->setSpacing(2);
            bv->addWidget(
                VP::plainLabel(l10n::tr(QStringLiteral("o.new.paperUse")), 12, QFont::Bold, VP::text));
            auto line = [&](const QString& text, const QString& id) {
                auto* l = VP::plainLabel(text, 12, QFont::Normal, VP::iconGrey);
                l->setObjectName(id);
                l->setWordWrap(true);
                bv->addWidget(l);
            };
            // extra is the charged sheets beyond what the quantity needs. With 25 charged and 21
            // needed it shows 4.
            line(l10n::tr(QStringLiteral("o.new.paperLists"),
                          {{QStringLiteral("n"), u->charged},
                           {QStringLiteral("need"), u->need},
                           {QStringLiteral("extra"), u->charged - u->need}}),
                 QStringLiteral("order-paper-lists"));
            // With divisions above 1, each is perSheet / divisions in integer division, so 12 per
            // sheet over 4 divisions gives 3, and 13 would also give 3.
            line(u->divisions <= 1
                     ? l10n::tr(QStringLiteral("o.new.paperPer"), {{QStringLiteral("k"), u->perSheet}})
                     : l10n::tr(QStringLiteral("o.new.paperPerDiv"),
                                {{QStringLiteral("k"), u->perSheet},
                                 {QStringLiteral("div"), u->divisions},
                                 {QStringLiteral("each"), u->perSheet / u->divisions}}),
                 QStringLiteral("order-paper-per"));
            // The print line shows only when print_lists is positive and differs from the charged
            // count.
            if (u->printLists && *u->printLists > 0 && *u->printLists != u->charged)
                line(l10n::tr(QStringLiteral("o.new.paperPrint"), {{QStringLiteral("n"), *u->printLists}}),
                     QStringLiteral("order-paper-print"));
            breakdown_->addWidget(box);
        }
        const PriceTotals t = state_->totals();
        // The base and markup lines appear only with a positive profit; otherwise the total alone
        // is shown.
        if (t.profit > 0) {
            row(totals_, l10n::tr(QStringLiteral("o.new.basePrice")), NewOrderViewState::money(t.base),
                QStringLiteral("order-base-price"), VP::text);
            row(totals_,
                l10n::tr(QStringLiteral("o.new.markupPct"), {{QStringLiteral("pct"), fmtPct(t.pct)}}),
                QStringLiteral("+") + NewOrderViewState::money(t.profit), QStringLiteral("order-markup"),
                VP::success);
        }
        totals_->addWidget(
            VP::plainLabel(l10n::tr(QStringLiteral("o.new.totalPrice")), 12, QFont::DemiBold, VP::muted));
        auto* total = VP::plainLabel(NewOrderViewState::money(t.total), 24, QFont::Bold, VP::text);
        total->setObjectName(QStringLiteral("order-price-total"));
        totals_->addWidget(total);
        auto* per =
            VP::plainLabel(l10n::tr(QStringLiteral("o.new.perPiece"),
                                    {{QStringLiteral("v"), NewOrderViewState::groupedNumber(t.perPiece)}}),
                           12, QFont::Normal, VP::muted);
        per->setObjectName(QStringLiteral("order-per-piece"));
        totals_->addWidget(per);
        // The slider shows the percent clamped to 0…100 in hundredths, so 12.5 % sets 1250.
        const double sliderValue = std::clamp(t.pct, 0.0, 100.0);
        // While the user holds the slider, its position is left alone so the drag is not fought.
        if (!profitSlider_->isSliderDown())
            profitSlider_->setValue(int(std::lround(sliderValue * 100)));
        profitSliderLabel_->setText(fmtPct(sliderValue) + QStringLiteral("%"));
    }
    profitRow_->setVisible(priced);
    rebuildExtras();
    // Extras show when priced, when the price inputs are ready, or while any extra rows exist, so
    // added extras do not disappear during a reprice.
    extrasBlock_->setVisible(priced || state_->priceInputsReady() || !state_->extraRows().isEmpty());
}

void NewOrderView::rebuildExtras() {
    clearLayout(extrasList_);
    const QList<ExtraRow>& rows = state_->extraRows();
    // The loop uses the state's own index i, even when rows are skipped, so removeExtra(i) removes
    // the right row.
    for (int i = 0; i < rows.size(); ++i) {
        const ExtraRow& r = rows[i];
        // Rows with neither a name nor an amount are not shown.
        if (r.name.trimmed().isEmpty() && r.amount.trimmed().isEmpty())
            continue;
        auto* rowBox = new QWidget;
        rowBox->setObjectName(QStringLiteral("extra-row-%1").arg(i));
        auto* row = new QHBoxLayout(rowBox);
        row->setContentsMargins(0, 0, 0, 0);
        auto* name = VP::plainLabel(r.name.trimmed(), 13, QFont::Normal, VP::muted);
        name->setObjectName(QStringLiteral("extra-name-%1").arg(i));
        row->addWidget(name, 1);
        // An amount extraAmount cannot read shows as 0.
        auto* amount = VP::plainLabel(NewOrderViewState::money(extraAmount(r.amount).value_or(0)), 13,
                                      QFont::Bold, VP::text);
        amount->setObjectName(QStringLiteral("extra-amount-%1").arg(i));
        row->addWidget(amount);
        auto* del = new QToolButton;
        del->setObjectName(QStringLiteral("extra-del-%1").arg(i));
        del->setIcon(orderIcon(OrderIcon::close, VP::muted));
        del->setToolTip(l10n::tr(QStringLiteral("o.new.extraDel")));
        del->setAutoRaise(true);
        connect(del, &QToolButton::clicked, this, [this, i] { state_->removeExtra(i); });
        row->addWidget(del);
        extrasList_->addWidget(rowBox);
    }
}

void NewOrderView::addExtraDialog() {
    // exec runs a nested event loop during which this view may be destroyed. The guard stops the
    // code from touching state_ afterwards.
    QPointer<NewOrderView> self(this);
    ExtraDialog dialog(state_->extraFinishingOptions(), this);
    dialog.exec();
    if (!self)
        return;
    // A cancelled dialog leaves result() empty, so nothing is applied.
    if (const std::optional<ExtraDialogResult> r = dialog.result())
        state_->applyExtraResult(r->name, r->amount, r->kind);
}
