/*
 * Keeps the editable state of a new-order page: field texts, catalogue choices, the attached
 * module, sheet division, nesting and the server price preview. Setters change state, then call
 * either notify, which emits changed() and queues a zero-delay frame, or schedulePrice, which
 * restarts a debounce timer that leads to fetchPrice. When the page is shown, runFrame applies
 * queued module prefill, reprices, and runs a layout pass that starts nesting and resumes a price
 * that was waiting on layout. Nest results and price answers are matched against a string key and
 * a sequence counter, so answers for old inputs are dropped. wizardDraft turns the latest preview
 * and inputs into a draft object.
 */
#include "order/new_order_state.h"

#include "core/api.h"
#include "core/json_read.h"
#include "geometry/nesting.h"
#include "l10n/l10n.h"
#include "order/dims.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSizeF>
#include <QTimer>
#include <qcoro/qcorofuture.h>

#include <cmath>

namespace {

using Field = NewOrderViewState::Field;

// Seventeen significant digits let distinct doubles give distinct key text, while whole values
// stay short (90 gives "90").
QString keyNumber(double v) {
    return QString::number(v, 'g', 17);
}

// Null stands for "no module": two nulls are equal and one null differs. Otherwise the maps are
// equal only with the same key set and equal values for every key.
bool sameSizes(const QMap<QString, double>* a, const QMap<QString, double>* b) {
    if (!a && !b)
        return true;
    if (!a || !b)
        return false;
    if (a->size() != b->size())
        return false;
    for (auto it = a->cbegin(); it != a->cend(); ++it) {
        auto other = b->constFind(it.key());
        if (other == b->cend() || *other != it.value())
            return false;
    }
    return true;
}

// Gives nullopt when there is no module, no "depth" dim, or that dim has no nominal value.
std::optional<double> nominalDepth(const std::optional<AttachedModule>& m) {
    if (!m)
        return std::nullopt;
    const ModuleDim* d = m->dim(QStringLiteral("depth"));
    return d ? d->nominal : std::nullopt;
}

double lenient(const QJsonValue& v) {
    return toDouble(v);
}

// Undefined or null JSON becomes nullopt, so a missing id never matches a selected id.
std::optional<qint64> optId(const QJsonValue& v) {
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    return toInt(v);
}

} // namespace

// Spaces and commas are stripped before parsing, so "1,250" becomes 1250. Text that does not
// parse, or parses to infinity or NaN, gives nullopt.
std::optional<double> extraAmount(const QString& text) {
    bool ok = false;
    const double v = cleanAmount(text).toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

QString cleanAmount(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (!c.isSpace() && c != QLatin1Char(','))
            out.append(c);
    return out;
}

// A row counts as named when it is profit, a finishing with a code, or a plain row with a
// non-blank title. It is valid only if its amount is also above zero. An unparsable amount counts
// as 0, so it is invalid.
bool extraDialogValid(bool isProfit, bool isFin, const std::optional<QString>& finCode, const QString& title,
                      const QString& amount) {
    const bool named = isProfit || (isFin && finCode) || (!isProfit && !isFin && !title.trimmed().isEmpty());
    return named && extraAmount(amount).value_or(0) > 0;
}

// priceTimer_ debounces edits before a fetch. priceWaitTimer_ caps how long a price waits for
// layout, then forces the fetch. frameTimer_ has zero delay, so it batches all requests from one
// event-loop turn into a single runFrame.
NewOrderViewState::NewOrderViewState(QObject* parent) : QObject(parent) {
    texts_ = {{Field::name, QString()},
              {Field::width, QStringLiteral("90")},
              {Field::height, QStringLiteral("50")},
              {Field::qty, QStringLiteral("1000")},
              {Field::braq, QString()},
              {Field::depth, QString()},
              {Field::gap, QStringLiteral("2")},
              {Field::cutWidth, QString()},
              {Field::cutHeight, QString()},
              {Field::profitPct, QStringLiteral("0")}};
    priceTimer_ = new QTimer(this);
    priceTimer_->setSingleShot(true);
    priceTimer_->setInterval(priceDebounceMs);
    connect(priceTimer_, &QTimer::timeout, this, [this] { startFetch(false); });
    priceWaitTimer_ = new QTimer(this);
    priceWaitTimer_->setSingleShot(true);
    priceWaitTimer_->setInterval(priceWaitMs);
    connect(priceWaitTimer_, &QTimer::timeout, this, [this] {
        if (priceWaiting_ && priceInputsReady())
            startFetch(true);
    });
    frameTimer_ = new QTimer(this);
    frameTimer_->setSingleShot(true);
    frameTimer_->setInterval(0);
    connect(frameTimer_, &QTimer::timeout, this, &NewOrderViewState::runFrame);
}

NewOrderViewState::~NewOrderViewState() = default;

// netId_ is bumped when the module brings a net, so nest keys built for an earlier net no longer
// match. The prefill is applied at once rather than queued, because it runs before the first
// notify.
void NewOrderViewState::start(std::optional<AttachedModule> attached) {
    attached_ = std::move(attached);
    if (attached_ && attached_->net)
        ++netId_;
    // Fire-and-forget: the task is not awaited, so start continues once loadCatalog first
    // suspends, and any exception that escapes is discarded.
    [](QPointer<NewOrderViewState> self) -> QCoro::Task<> {
        try {
            co_await self->loadCatalog();
        } catch (...) {
        }
    }(this);
    prefillFromModule(true);
    autoOptimize();
    notify();
}

// Field texts are prefilled again, deferred to the next frame, only when a size-related property
// of the module differs. Otherwise the user's edits stay.
void NewOrderViewState::setAttached(std::optional<AttachedModule> next) {
    const std::optional<AttachedModule> old = std::move(attached_);
    attached_ = std::move(next);
    auto code = [](const std::optional<AttachedModule>& m) {
        return m ? std::optional(m->code) : std::nullopt;
    };
    auto width = [](const std::optional<AttachedModule>& m) { return m ? m->width : std::nullopt; };
    auto height = [](const std::optional<AttachedModule>& m) { return m ? m->height : std::nullopt; };
    auto isBox = [](const std::optional<AttachedModule>& m) {
        return m ? std::optional(m->isBox()) : std::nullopt;
    };
    const bool differs = code(old) != code(attached_) || width(old) != width(attached_) ||
                         height(old) != height(attached_) || nominalDepth(old) != nominalDepth(attached_) ||
                         isBox(old) != isBox(attached_) ||
                         !sameSizes(old ? &old->sizes : nullptr, attached_ ? &attached_->sizes : nullptr);
    if (differs)
        prefillFromModule(false);
    // Nets are compared by pointer. A new object holding the same shape still counts as a change,
    // which bumps netId_ and drops the cached nest result.
    const NestShape* oldNet = old ? old->net.get() : nullptr;
    const NestShape* newNet = attached_ ? attached_->net.get() : nullptr;
    if (oldNet != newNet) {
        ++netId_;
        nestResult_.reset();
        nestKey_.reset();
        raiseLayoutTick();
    }
    autoOptimize();
    notify();
}

// ---------------------------------------------------------------------------------------------
// Change notices and the work after a change

void NewOrderViewState::notify() {
    // The layout pass only runs while the page is shown; changed() is emitted either way.
    if (pageShown()) {
        pendingLayoutPass_ = true;
        requestFrame();
    }
    Q_EMIT changed();
}

void NewOrderViewState::raiseLayoutTick() {
    ++layoutTick_;
    Q_EMIT layoutTickChanged(layoutTick_);
}

// A frame already queued is not restarted, so many notifies in one turn cost one runFrame.
void NewOrderViewState::requestFrame() {
    if (!frameTimer_->isActive())
        frameTimer_->start();
}

// Pending work is taken with exchange first, so anything requested during this run goes to the
// next frame. Prefill texts are written before schedulePrice so the price reads them. The layout
// pass then starts nesting and reprices only if no waiting price resumed.
void NewOrderViewState::runFrame() {
    const QList<QPair<Field, QString>> prefill = std::exchange(pendingPrefill_, {});
    const bool price = std::exchange(pendingPrefillPrice_, false);
    const bool layout = std::exchange(pendingLayoutPass_, false);
    for (const auto& [field, value] : prefill)
        setTextQuiet(field, value);
    if (price)
        schedulePrice();
    if (layout && pageShown()) {
        ensureNest();
        if (!resumePrice())
            syncLayoutPrice();
    }
}

void NewOrderViewState::setTextQuiet(Field field, const QString& text) {
    texts_[field] = text;
}

// Identical text returns early, so no reprice happens. name only notifies. profitPct drops the
// fixed profit amount so the percent text rules again. Every other field reprices.
void NewOrderViewState::edit(Field field, const QString& text) {
    if (texts_.value(field) == text)
        return;
    texts_[field] = text;
    switch (field) {
    case Field::name:
        notify();
        break;
    case Field::profitPct:
        profitFixed_.reset();
        notify();
        break;
    case Field::gap:
        // The gap changes the layout; the next pass re-prices when the per-sheet count changed.
        notify();
        break;
    default:
        schedulePrice();
        break;
    }
}

// Unlike edit, this always clears the fixed amount and notifies, even when the text is unchanged.
void NewOrderViewState::setProfitPercentText(const QString& text) {
    profitFixed_.reset();
    texts_[Field::profitPct] = text;
    notify();
}

// ---------------------------------------------------------------------------------------------
// Catalogue

QCoro::Task<> NewOrderViewState::loadCatalog() {
    // The object can be destroyed while the request is pending, so every path after the await
    // checks self first.
    QPointer<NewOrderViewState> self(this);
    try {
        const QJsonValue answer =
            co_await Api::instance().request(QStringLiteral("GET"), QStringLiteral("/v1/catalog"));
        if (!self)
            co_return;
        if (!answer.isObject()) {
            catalogError_ = l10n::tr(QStringLiteral("o.wiz.badAnswer"));
            catalogLoading_ = false;
            notify();
            co_return;
        }
        applyCatalog(answer.toObject());
    } catch (const ApiException& e) {
        if (!self)
            co_return;
        // On 401, catalogLoading_ and catalogError_ are left as they are.
        if (e.status() == 401)
            co_return; // the session has ended; the login page replaces everything
        catalogError_ = e.message();
        catalogLoading_ = false;
        notify();
    } catch (const std::exception&) {
        if (!self)
            co_return;
        catalogError_ = l10n::tr(QStringLiteral("o.wiz.badAnswer"));
        catalogLoading_ = false;
        notify();
    }
}

// by_format is kept only when both prices and by_format are objects; otherwise it becomes an empty
// object. The first product type is picked only when none is chosen yet, so an earlier choice
// survives a reload.
void NewOrderViewState::applyCatalog(const QJsonObject& catalog) {
    productTypes_ = asMapList(catalog.value(QStringLiteral("product_types")));
    materials_ = asMapList(catalog.value(QStringLiteral("materials")));
    finishings_ = asMapList(catalog.value(QStringLiteral("finishings")));
    materialCategories_ = asMapList(catalog.value(QStringLiteral("material_categories")));
    const QJsonValue prices = catalog.value(QStringLiteral("prices"));
    byFormatPrices_ = prices.isObject() && prices.toObject().value(QStringLiteral("by_format")).isObject()
                          ? prices.toObject().value(QStringLiteral("by_format")).toObject()
                          : QJsonObject();
    if (!productTypeId_ && !productTypes_.isEmpty())
        productTypeId_ = optId(productTypes_.first().value(QStringLiteral("id")));
    catalogLoading_ = false;
    catalogError_.reset();
    notify();
}

// ---------------------------------------------------------------------------------------------
// Material

void NewOrderViewState::chooseCategory(qint64 c) {
    // The chosen material is kept only if its category_id matches the new category; otherwise it
    // is cleared. The page reprices in either case.
    categoryId_ = c;
    bool keep = false;
    if (materialId_)
        for (const QJsonObject& m : materials_)
            if (optId(m.value(QStringLiteral("id"))) == materialId_ &&
                optId(m.value(QStringLiteral("category_id"))) == c)
                keep = true;
    if (!keep)
        materialId_.reset();
    schedulePrice();
}

void NewOrderViewState::chooseMaterial(qint64 id) {
    materialId_ = id;
    schedulePrice();
}

// Linear search. Gives nullopt when no id is set or the id is no longer in the catalogue.
std::optional<QJsonObject> NewOrderViewState::selMat() const {
    if (!materialId_)
        return std::nullopt;
    for (const QJsonObject& m : materials_)
        if (optId(m.value(QStringLiteral("id"))) == materialId_)
            return m;
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Dimensions and module prefill

QStringList NewOrderViewState::dimNames() const {
    // With no module, the names are width and height. A box uses the module's boxOrder. A flat
    // module uses width plus its flatSecond name.
    if (!attached_)
        return {QStringLiteral("width"), QStringLiteral("height")};
    if (attached_->isBox())
        return attached_->boxOrder();
    return {QStringLiteral("width"), attached_->flatSecond()};
}

// For a flat module, every name other than width maps to the height field, so a flat second dim
// called depth still edits height. For a box or no module, only "depth" goes to the depth field.
NewOrderViewState::Field NewOrderViewState::dimField(const QString& name) const {
    if (name == QLatin1String("width"))
        return Field::width;
    if (attached_ && !attached_->isBox())
        return Field::height;
    return name == QLatin1String("depth") ? Field::depth : Field::height;
}

double NewOrderViewState::mm(Field field) const {
    return parseDimMm(texts_.value(field));
}

qint64 NewOrderViewState::whole(Field field) const {
    return parseWholeNumber(texts_.value(field));
}

QJsonValue NewOrderViewState::mmv(Field field) const {
    return dimMmValue(texts_.value(field));
}

// depth is filled only for a module. A box reads the depth field; a flat module whose second dim
// is depth reads the height field.
CalcInputs NewOrderViewState::inputsRecord() const {
    CalcInputs in;
    in.width = mm(Field::width);
    in.height = mm(Field::height);
    in.quantity = whole(Field::qty);
    in.materialId = materialId_;
    if (attached_) {
        if (attached_->isBox())
            in.depth = mm(Field::depth);
        else if (attached_->flatSecond() == QLatin1String("depth"))
            in.depth = mm(Field::height);
    }
    return in;
}

void NewOrderViewState::notifyInputs() {
    if (onInputs_)
        onInputs_(inputsRecord());
}

// The key describes the module's sizes. If it equals the last prefill key, the function returns,
// so repeated calls do not overwrite the user's edits. Without a size map, e.g. code A, 90 by 50
// and no depth, the key is "A|90|50|none". With a map it reads like "A|true|depth=40,width=90".
// Only names present in both dimNames and the map are written. With now set, texts are written at
// once; otherwise they are queued for runFrame. Either way a reprice is queued.
void NewOrderViewState::prefillFromModule(bool now) {
    if (!attached_)
        return;
    const AttachedModule& m = *attached_;
    QString key;
    QList<QPair<Field, QString>> step;
    if (m.sizes.isEmpty()) {
        if (!m.width || !m.height)
            return;
        const std::optional<double> depth = m.isBox() ? nominalDepth(attached_) : std::nullopt;
        key = QStringList{m.code, keyNumber(*m.width), keyNumber(*m.height),
                          depth ? keyNumber(*depth) : QStringLiteral("none")}
                  .join('|');
        step = {{Field::width, fmtDimMm(*m.width)}, {Field::height, fmtDimMm(*m.height)}};
        if (depth)
            step.append({Field::depth, fmtDimMm(*depth)});
    } else {
        QStringList parts;
        for (auto it = m.sizes.cbegin(); it != m.sizes.cend(); ++it) // QMap: ascending names
            parts.append(it.key() + '=' + keyNumber(it.value()));
        key = m.code + '|' + (m.isBox() ? "true" : "false") + '|' + parts.join(',');
        for (const QString& name : dimNames())
            if (m.sizes.contains(name))
                step.append({dimField(name), fmtDimMm(m.sizes.value(name))});
    }
    if (prefillKey_ == key)
        return;
    prefillKey_ = key;
    if (now)
        for (const auto& [field, value] : step)
            setTextQuiet(field, value);
    else
        pendingPrefill_.append(step);
    pendingPrefillPrice_ = true;
    requestFrame();
}

// ---------------------------------------------------------------------------------------------
// Sheet division and layout

void NewOrderViewState::setDivision(int division) {
    // The grid index belongs to the previous division, so it resets to the first preset.
    division_ = division;
    gridIndex_ = 0;
    notify();
}

void NewOrderViewState::setGridIndex(int index) {
    // Negative indices clamp to 0. No upper bound is applied here; that is left to gridPresetOf.
    gridIndex_ = std::max(0, index);
    notify();
}

void NewOrderViewState::setManualCut(bool manual) {
    manualCut_ = manual;
    notify();
}

GridPreset NewOrderViewState::gridPreset() const {
    return gridPresetOf(division_, gridIndex_);
}

// A manual cut counts as one piece per sheet. A preset counts cols times rows, e.g. 2 by 3 gives
// 6.
int NewOrderViewState::divPieces() const {
    if (manualCut_)
        return 1;
    const GridPreset g = gridPreset();
    return g.cols * g.rows;
}

// Written as !(x > 0) so NaN as well as zero or negative material sizes give nullopt. A manual cut
// uses the cut fields only when both are positive, otherwise the full sheet. A preset splits
// evenly: a 700 by 1000 sheet with 2 cols and 2 rows gives 350 by 500.
std::optional<QSizeF> NewOrderViewState::subSheetSize() const {
    const std::optional<QJsonObject> mat = selMat();
    if (!mat)
        return std::nullopt;
    const double W = lenient(mat->value(QStringLiteral("width_mm")));
    const double H = lenient(mat->value(QStringLiteral("height_mm")));
    if (!(W > 0) || !(H > 0))
        return std::nullopt;
    if (manualCut_) {
        const double w = cutMmOf(texts_.value(Field::cutWidth));
        const double h = cutMmOf(texts_.value(Field::cutHeight));
        if (w > 0 && h > 0)
            return QSizeF(w, h);
        return QSizeF(W, H);
    }
    const GridPreset g = gridPreset();
    return QSizeF(W / g.cols, H / g.rows);
}

double NewOrderViewState::gapMm() const {
    return gapMmOf(texts_.value(Field::gap));
}

std::optional<NestShape> NewOrderViewState::netShape() const {
    // An empty net is treated the same as no net.
    if (attached_ && attached_->net && !attached_->net->isEmpty())
        return *attached_->net;
    return std::nullopt;
}

// Item size comes from the net's w and h when there is a net, otherwise from the width and height
// fields. Any non-positive side gives nullopt.
std::optional<SheetLayout> NewOrderViewState::plainLayout() const {
    const std::optional<QSizeF> part = subSheetSize();
    if (!part)
        return std::nullopt;
    const std::optional<NestShape> net = netShape();
    const double itemW = net ? net->w() : mm(Field::width);
    const double itemH = net ? net->h() : mm(Field::height);
    if (!(part->width() > 0 && part->height() > 0 && itemW > 0 && itemH > 0))
        return std::nullopt;
    return computeBestLayout(part->width(), part->height(), net, itemW, itemH, gapMm());
}

// The key changes whenever sheet size, gap, item size or net identity changes, e.g.
// "350x500|2|90x50|rect". netId_ stands in for the shape itself.
std::optional<QString> NewOrderViewState::nestKeyNow() const {
    const std::optional<SheetLayout> plain = plainLayout();
    if (!plain)
        return std::nullopt;
    const QString net = netShape() ? QStringLiteral("net#%1").arg(netId_) : QStringLiteral("rect");
    return keyNumber(plain->sheetW) + 'x' + keyNumber(plain->sheetH) + '|' + keyNumber(plain->gap) + '|' +
           keyNumber(plain->itemW) + 'x' + keyNumber(plain->itemH) + '|' + net;
}

NestShape NewOrderViewState::nestShapeFor(const SheetLayout& plain) const {
    if (const std::optional<NestShape> net = netShape())
        return *net;
    return NestShape::rect(plain.itemW, plain.itemH);
}

// Returns early when the current key is already solved, running or failed, so a failed key is not
// retried until the inputs change. Only one running key is stored; a new one replaces it, and the
// older run's result is then dropped in runNest.
void NewOrderViewState::ensureNest() {
    if (!optimize_)
        return;
    const std::optional<QString> key = nestKeyNow();
    const std::optional<SheetLayout> plain = plainLayout();
    if (!key || !plain)
        return;
    if (key == nestKey_ || key == nestRunningKey_ || key == nestFailedKey_)
        return;
    nestRunningKey_ = key;
    [](QPointer<NewOrderViewState> self, QString k, NestShape shape, double w, double h,
       double gap) -> QCoro::Task<> {
        try {
            co_await self->runNest(std::move(k), std::move(shape), w, h, gap);
        } catch (...) {
        }
    }(this, *key, nestShapeFor(*plain), plain->sheetW, plain->sheetH, plain->gap);
    raiseLayoutTick();
}

// The result is applied only while nestRunningKey_ still equals this key. A failure records
// nestFailedKey_ and still calls resumePrice, so a price that was waiting on layout goes ahead
// with the plain layout.
QCoro::Task<> NewOrderViewState::runNest(QString key, NestShape shape, double sheetW, double sheetH,
                                         double gap) {
    QPointer<NewOrderViewState> self(this);
    std::optional<NestResult> result;
    try {
        result = co_await NestRunner::run(shape, sheetW, sheetH, gap);
    } catch (...) {
        result.reset();
    }
    if (!self || self->nestRunningKey_ != key)
        co_return;
    if (result) {
        nestResult_ = std::move(result);
        nestKey_ = key;
        nestRunningKey_.reset();
        notify();
        raiseLayoutTick();
        if (!resumePrice())
            syncLayoutPrice();
    } else {
        nestRunningKey_.reset();
        nestFailedKey_ = key;
        notify();
        raiseLayoutTick();
        resumePrice();
    }
}

bool NewOrderViewState::nestBusy() const {
    // Only a run whose key matches the current inputs counts. A run for stale inputs does not hold
    // back pricing.
    return optimize_ && nestRunningKey_ && nestRunningKey_ == nestKeyNow();
}

bool NewOrderViewState::layoutPending() const {
    return (attached_ && (attached_->netLoading || attached_->measuring)) || nestBusy();
}

// The nest result is used only when optimize is on, its key matches the current inputs, and it
// fits more items than the plain layout. For example, 14 against 12 uses the nest, while a tie
// keeps the plain layout.
std::optional<SheetLayout> NewOrderViewState::optimizedLayout() const {
    if (!optimize_ || !nestResult_)
        return std::nullopt;
    const std::optional<SheetLayout> plain = plainLayout();
    if (!plain || !nestKey_ || nestKey_ != nestKeyNow())
        return std::nullopt;
    if (nestResult_->count() <= plain->count())
        return std::nullopt;
    return SheetLayout::fromNest(nestShapeFor(*plain), *nestResult_, plain->sheetW, plain->sheetH,
                                 plain->gap);
}

std::optional<SheetLayout> NewOrderViewState::layoutNow() const {
    if (std::optional<SheetLayout> opt = optimizedLayout())
        return opt;
    return plainLayout();
}

// Gives nullopt while the module's net is loading or when nothing fits. Otherwise it multiplies
// pieces by items per piece, e.g. 4 pieces with 6 items each gives 24.
std::optional<int> NewOrderViewState::layoutPerSheet() const {
    if (attached_ && attached_->netLoading)
        return std::nullopt;
    const std::optional<SheetLayout> now = layoutNow();
    if (!now || now->count() == 0)
        return std::nullopt;
    return divPieces() * now->count();
}

void NewOrderViewState::syncLayoutPrice() {
    // pricedPerSheet_ holds the count the last scheduled or fetched price used, so a mismatch
    // means that price is out of date.
    if (layoutPerSheet() != pricedPerSheet_)
        schedulePrice();
}

void NewOrderViewState::setOptimize(bool on) {
    // Marks the choice as the user's, so autoOptimize no longer overrides it.
    optimizeTouched_ = true;
    optimize_ = on;
    notify();
    ensureNest();
    raiseLayoutTick();
    syncLayoutPrice();
}

void NewOrderViewState::autoOptimize() {
    // Optimizing defaults to on when a module is attached, until the user sets it.
    if (!optimizeTouched_ && attached_)
        optimize_ = true;
}

// ---------------------------------------------------------------------------------------------
// Price

bool NewOrderViewState::priceInputsReady() const {
    // Depth and the layout are not checked here; fetchPrice handles layout separately.
    return productTypeId_ && materialId_ && whole(Field::qty) >= 1 && mm(Field::width) >= 1 &&
           mm(Field::height) >= 1;
}

void NewOrderViewState::schedulePrice() {
    // Bumping priceSeq_ makes any fetch in flight discard its answer. The preview is cleared at
    // once. When inputs are not ready, no timer starts and nothing is pending.
    priceTimer_->stop();
    priceWaitTimer_->stop();
    ++priceSeq_;
    pricedPerSheet_ = layoutPerSheet();
    ensureNest();
    notifyInputs();
    const bool ready = priceInputsReady();
    preview_.reset();
    priceError_.reset();
    priceLoading_ = false;
    priceWaiting_ = false;
    if (ready)
        priceTimer_->start();
    notify();
}

bool NewOrderViewState::pricingPending() const {
    return priceLoading_ || priceWaiting_ || priceTimer_->isActive();
}

void NewOrderViewState::startFetch(bool force) {
    [](QPointer<NewOrderViewState> self, bool f) -> QCoro::Task<> {
        try {
            co_await self->fetchPrice(f);
        } catch (...) {
        }
    }(this, force);
}

QCoro::Task<> NewOrderViewState::fetchPrice(bool force) {
    QPointer<NewOrderViewState> self(this);
    // A non-forced fetch during pending layout enters the waiting state once and starts the wait
    // timer. resumePrice, or the wait timer forcing the fetch, continues it later.
    if (!force && layoutPending()) {
        if (priceWaiting_)
            co_return;
        priceWaiting_ = true;
        notify();
        priceWaitTimer_->start();
        co_return;
    }
    priceWaitTimer_->stop();
    // This sequence value is compared after the await; a later schedulePrice or fetch changes
    // priceSeq_, and this answer is then dropped.
    const int seq = ++priceSeq_;
    priceLoading_ = true;
    priceWaiting_ = false;
    priceError_.reset();
    // The per-sheet count is recorded again, since layout may have changed between scheduling and
    // fetching.
    pricedPerSheet_ = layoutPerSheet();
    notify();
    const QJsonObject body = priceBody();
    try {
        RequestOptions options;
        options.body = QJsonValue(body);
        const QJsonValue answer = co_await Api::instance().request(
            QStringLiteral("POST"), QStringLiteral("/v1/calculations/preview"), std::move(options));
        if (!self || seq != priceSeq_)
            co_return;
        priceLoading_ = false;
        if (answer.isObject())
            preview_ = answer.toObject();
        else
            priceError_ = l10n::tr(QStringLiteral("o.wiz.badAnswer"));
        notify();
        raiseLayoutTick();
    } catch (const ApiException& e) {
        if (!self || seq != priceSeq_)
            co_return;
        priceError_ = e.message();
        priceLoading_ = false;
        notify();
    } catch (const std::exception&) {
        if (!self || seq != priceSeq_)
            co_return;
        priceError_ = l10n::tr(QStringLiteral("o.wiz.badAnswer"));
        priceLoading_ = false;
        notify();
    }
}

void NewOrderViewState::flushPriceTimers() {
    // A pending debounce fetches now. A price waiting on layout fetches now, forced past the
    // layout, but only if inputs are still ready.
    if (priceTimer_->isActive()) {
        priceTimer_->stop();
        startFetch(false);
    } else if (priceWaitTimer_->isActive()) {
        priceWaitTimer_->stop();
        if (priceWaiting_ && priceInputsReady())
            startFetch(true);
    }
}

// Returns true only when it started a fetch; callers use false to fall back to syncLayoutPrice. If
// inputs stopped being ready, the waiting state is simply cleared.
bool NewOrderViewState::resumePrice() {
    if (!priceWaiting_ || layoutPending())
        return false;
    priceTimer_->stop();
    priceWaitTimer_->stop();
    if (priceInputsReady()) {
        startFetch(false);
        return true;
    }
    priceWaiting_ = false;
    notify();
    return false;
}

// Rows with a blank name, or an amount that does not parse or is not above zero, are skipped.
QJsonArray NewOrderViewState::extraItems() const {
    QJsonArray items;
    for (const ExtraRow& row : extraRows_) {
        const QString name = row.name.trimmed();
        const std::optional<double> amount = extraAmount(row.amount);
        if (name.isEmpty() || !amount || !(*amount > 0))
            continue;
        items.append(
            QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("amount"), jsonNumber(*amount)}});
    }
    return items;
}

// per_sheet is left out when the count is unknown, piece_mm when there is no net, and sub_sheet_mm
// when the material size is unknown. Two-sided marks and agreed prices are sent only for
// finishings that are currently selected.
QJsonObject NewOrderViewState::layoutBody() const {
    QJsonObject body;
    if (const std::optional<int> per = layoutPerSheet())
        body.insert(QStringLiteral("per_sheet"), *per);
    if (const std::optional<NestShape> net = netShape())
        body.insert(QStringLiteral("piece_mm"),
                    QJsonArray{jsonNumber(netMmValue(net->w())), jsonNumber(netMmValue(net->h()))});
    body.insert(QStringLiteral("divisions"), divPieces());
    if (const std::optional<QSizeF> part = subSheetSize())
        body.insert(QStringLiteral("sub_sheet_mm"), QJsonArray{jsonNumber(netMmValue(part->width())),
                                                               jsonNumber(netMmValue(part->height()))});
    body.insert(QStringLiteral("ctp"), 0);
    body.insert(QStringLiteral("print"), false);
    QJsonObject sides;
    for (const QString& code : twoSidedFinishing_)
        if (selectedFinishing_.contains(code))
            sides.insert(code, 2);
    if (!sides.isEmpty())
        body.insert(QStringLiteral("finishing_sides"), sides);
    QJsonObject prices;
    for (const auto& [code, price] : agreedPrices_)
        if (selectedFinishing_.contains(code))
            prices.insert(code, jsonNumber(price));
    if (!prices.isEmpty())
        body.insert(QStringLiteral("finishing_prices"), prices);
    const QJsonArray extras = extraItems();
    if (!extras.isEmpty())
        body.insert(QStringLiteral("extra_items"), extras);
    return body;
}

QJsonObject NewOrderViewState::priceBody() const {
    QJsonObject body;
    body.insert(QStringLiteral("product_type_id"),
                productTypeId_ ? QJsonValue(*productTypeId_) : QJsonValue());
    body.insert(QStringLiteral("material_id"), materialId_ ? QJsonValue(*materialId_) : QJsonValue());
    body.insert(QStringLiteral("width_mm"), mmv(Field::width));
    body.insert(QStringLiteral("height_mm"), mmv(Field::height));
    body.insert(QStringLiteral("quantity"), whole(Field::qty));
    body.insert(QStringLiteral("braq_qty"), whole(Field::braq));
    body.insert(QStringLiteral("colors_front"), 4);
    body.insert(QStringLiteral("colors_back"), 0);
    body.insert(QStringLiteral("finishing"), QJsonArray::fromStringList(selectedFinishing_));
    body.insert(QStringLiteral("die_cut"), QStringLiteral("none"));
    // Layout keys are copied in after the base keys, so a shared key would take the layout value.
    const QJsonObject layout = layoutBody();
    for (auto it = layout.begin(); it != layout.end(); ++it)
        body.insert(it.key(), it.value());
    return body;
}

// ---------------------------------------------------------------------------------------------
// Finishing, extras and profit

void NewOrderViewState::toggleFinishing(const QString& code, bool on) {
    // Deselecting also drops the agreed price for that code, while its two-sided mark stays.
    if (on) {
        if (!selectedFinishing_.contains(code))
            selectedFinishing_.append(code);
    } else {
        selectedFinishing_.removeAll(code);
        agreedPrices_.removeIf([&](const QPair<QString, double>& p) { return p.first == code; });
    }
    schedulePrice();
}

void NewOrderViewState::setFinishingSides(const QString& code, bool twoSided) {
    if (twoSided) {
        if (!twoSidedFinishing_.contains(code))
            twoSidedFinishing_.append(code);
    } else {
        twoSidedFinishing_.removeAll(code);
    }
    schedulePrice();
}

void NewOrderViewState::removeExtra(int index) {
    if (index < 0 || index >= extraRows_.size())
        return;
    extraRows_.removeAt(index);
    schedulePrice();
}

QList<QPair<QString, QString>> NewOrderViewState::extraFinishingOptions() const {
    QList<QPair<QString, QString>> options;
    for (const QJsonObject& f : finishings_) {
        const QJsonValue kind = f.value(QStringLiteral("calc_kind"));
        // A finishing is skipped when toStr gives a value for calc_kind. A missing code becomes an
        // empty string.
        if (toStr(kind)) // priced by the server
            continue;
        options.append({toStr(f.value(QStringLiteral("code"))).value_or(QString()),
                        l10n::ln(f.value(QStringLiteral("name")))});
    }
    return options;
}

// The amount is parsed directly, without cleanAmount, and bad text becomes 0. "fin:" followed by a
// code selects that finishing and sets or replaces its agreed price. "profit" sets a fixed profit
// amount, where 0 or less clears it, and rewrites the percent text without repricing. For example,
// sell 1200 and extras 200 give base 1000, and a fixed 150 gives 15 percent. Any other kind
// appends an extra row holding the raw amount text.
void NewOrderViewState::applyExtraResult(const QString& name, const QString& amount, const QString& kind) {
    bool ok = false;
    double v = amount.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        v = 0;
    if (kind.startsWith(QLatin1String("fin:"))) {
        const QString code = kind.mid(4);
        if (!selectedFinishing_.contains(code))
            selectedFinishing_.append(code);
        bool replaced = false;
        for (auto& p : agreedPrices_)
            if (p.first == code) {
                p.second = v;
                replaced = true;
            }
        if (!replaced)
            agreedPrices_.append({code, v});
        schedulePrice();
    } else if (kind == QLatin1String("profit")) {
        profitFixed_ = v > 0 ? std::optional(v) : std::nullopt;
        const double sell = preview_ ? toDouble(preview_->value(QStringLiteral("sell_total"))) : 0;
        const double base = preview_ ? sell - extrasSum() : 0;
        texts_[Field::profitPct] = fmtTrimmed(profitPct(base), 2);
        notify();
    } else {
        extraRows_.append({name, amount});
        schedulePrice();
    }
}

// Only rows that extraItems accepts are counted.
double NewOrderViewState::extrasSum() const {
    double sum = 0;
    for (const QJsonValue& item : extraItems())
        sum += item.toObject().value(QStringLiteral("amount")).toDouble();
    return sum;
}

// With a fixed amount, the percent is amount / base * 100, or 0 when base is 0 or less. Otherwise
// the text is read with a comma as decimal point, bad text becomes 0, and the result is clamped to
// 0..100, so "150" gives 100.
double NewOrderViewState::profitPct(double base) const {
    if (profitFixed_)
        return base > 0 ? *profitFixed_ / base * 100.0 : 0;
    QString t = texts_.value(Field::profitPct).trimmed();
    t.replace(',', '.');
    bool ok = false;
    double v = t.toDouble(&ok);
    if (!ok || std::isnan(v))
        v = 0;
    return std::clamp(v, 0.0, 100.0);
}

// Without a fixed amount: base 1000 at 12.5 percent gives 125.
double NewOrderViewState::profitAmt(double base) const {
    if (profitFixed_)
        return *profitFixed_;
    return base * profitPct(base) / 100.0;
}

bool NewOrderViewState::printBothSides() const {
    // True when any selected finishing whose lowercased code has this prefix is also marked
    // two-sided.
    for (const QString& code : selectedFinishing_)
        if (code.toLower().startsWith(QLatin1String("bosma")) && twoSidedFinishing_.contains(code))
            return true;
    return false;
}

QString NewOrderViewState::summaryLine(qint64 quantity, const std::optional<QString>& materialName) const {
    QStringList parts{
        l10n::tr(QStringLiteral("o.new.pcs"), {{QStringLiteral("n"), groupedNumber(double(quantity))}})};
    if (materialName)
        parts.append(*materialName);
    parts.append(
        l10n::tr(QStringLiteral("o.new.print"),
                 {{QStringLiteral("front"), 4}, {QStringLiteral("back"), printBothSides() ? 4 : 0}}));
    if (!selectedFinishing_.isEmpty())
        parts.append(l10n::tr(QStringLiteral("o.new.finishCount"),
                              {{QStringLiteral("n"), selectedFinishing_.size()}}));
    return parts.join(QStringLiteral(" · "));
}

// Empty totals without a preview. sell_total includes the extras, so they are subtracted to form
// the base, profit is applied to the base only, and the extras are added back. For example, sell
// 1200, extras 200 and 10 percent give base 1000, profit 100 and total 1300; with 1000 pieces each
// costs 1.3.
PriceTotals NewOrderViewState::totals() const {
    PriceTotals t;
    if (!preview_)
        return t;
    const double extras = extrasSum();
    t.base = toDouble(preview_->value(QStringLiteral("sell_total"))) - extras;
    t.pct = profitPct(t.base);
    t.profit = profitAmt(t.base);
    t.total = t.base + t.profit + extras;
    const qint64 qty = whole(Field::qty);
    t.perPiece = qty >= 1 ? t.total / double(qty) : 0;
    return t;
}

QString NewOrderViewState::sizeText() const {
    // Box values follow boxOrder and pass through parse then format. Exactly three values use the
    // l/w/h template; any other count is joined with ×.
    if (attached_ && attached_->isBox()) {
        QStringList values;
        for (const QString& name : attached_->boxOrder())
            values.append(fmtDimMm(parseDimMm(texts_.value(dimField(name)))));
        if (values.size() == 3)
            return l10n::tr(QStringLiteral("o.new.lwh"), {{QStringLiteral("l"), values[0]},
                                                          {QStringLiteral("w"), values[1]},
                                                          {QStringLiteral("h"), values[2]}});
        return values.join(QStringLiteral("×"));
    }
    return l10n::tr(QStringLiteral("o.new.wxh"), {{QStringLiteral("w"), fmtDimMm(mm(Field::width))},
                                                  {QStringLiteral("h"), fmtDimMm(mm(Field::height))}});
}

QString NewOrderViewState::summaryTitle() const {
    // The module name wins. Otherwise the product type name is used, or a generic label when no
    // type is chosen. A chosen id missing from the catalogue leaves the name empty.
    QString name = attached_ ? attached_->name : QString();
    if (name.isEmpty()) {
        if (!productTypeId_) {
            name = l10n::tr(QStringLiteral("o.new.product"));
        } else {
            for (const QJsonObject& t : productTypes_)
                if (optId(t.value(QStringLiteral("id"))) == productTypeId_) {
                    name = l10n::ln(t.value(QStringLiteral("name")));
                    break;
                }
        }
    }
    return name + QStringLiteral(" · ") + sizeText();
}

QString moduleNetText(double widthMm, double heightMm) {
    // Millimetres are divided by 10 for centimetres, e.g. 905 gives 90.5.
    return l10n::tr(QStringLiteral("o.new.moduleNetCm"),
                    {{QStringLiteral("w"), fmtTrimmed(widthMm / 10.0, 1)},
                     {QStringLiteral("h"), fmtTrimmed(heightMm / 10.0, 1)},
                     {QStringLiteral("wm"), schemeMm(widthMm)},
                     {QStringLiteral("hm"), schemeMm(heightMm)},
                     {QStringLiteral("a"), netAreaCm2(widthMm, heightMm)}});
}

// ---------------------------------------------------------------------------------------------
// Draft

std::optional<QJsonObject> NewOrderViewState::wizardDraft() const {
    // Needs both a preview and a non-blank name. total is rounded to a whole number, e.g. 1299.6
    // gives 1300. unit is total / quantity, rounded, or 0 below one piece. calc_quantity adds braq
    // to quantity. cost becomes null when the preview lacks cost_total.
    const QString name = texts_.value(Field::name).trimmed();
    if (!preview_ || name.isEmpty())
        return std::nullopt;
    const std::optional<QJsonObject> mat = selMat();
    const std::optional<QString> materialName =
        mat ? std::optional(l10n::ln(mat->value(QStringLiteral("name")))) : std::nullopt;
    const qint64 quantity = whole(Field::qty);
    const qint64 braq = whole(Field::braq);
    const double sell = toDouble(preview_->value(QStringLiteral("sell_total")));
    const double extras = extrasSum();
    const double base = sell - extras;
    const double total = roundHalfAway(base + profitAmt(base) + extras, 0);

    QJsonObject d;
    d.insert(QStringLiteral("name"), name);
    d.insert(QStringLiteral("product_type_id"), productTypeId_ ? QJsonValue(*productTypeId_) : QJsonValue());
    d.insert(QStringLiteral("material_id"), materialId_ ? QJsonValue(*materialId_) : QJsonValue());
    d.insert(QStringLiteral("material_name"), materialName.value_or(QString()));
    d.insert(QStringLiteral("width_mm"), mmv(Field::width));
    d.insert(QStringLiteral("height_mm"), mmv(Field::height));
    d.insert(QStringLiteral("quantity"), quantity);
    d.insert(QStringLiteral("braq"), braq);
    d.insert(QStringLiteral("calc_quantity"), quantity + braq);
    d.insert(QStringLiteral("colors_front"), 4);
    d.insert(QStringLiteral("colors_back"), 0);
    d.insert(QStringLiteral("finishing"), QJsonArray::fromStringList(selectedFinishing_));
    d.insert(QStringLiteral("due_date"), QJsonValue::Null);
    d.insert(QStringLiteral("profit_pct"), roundHalfAway(profitPct(base), 2));
    const QJsonObject layout = layoutBody();
    for (auto it = layout.begin(); it != layout.end(); ++it)
        d.insert(it.key(), it.value());
    d.insert(QStringLiteral("layout_optimized"), optimizedLayout().has_value());
    d.insert(QStringLiteral("total"), static_cast<qint64>(total));
    d.insert(QStringLiteral("unit"),
             quantity < 1 ? 0 : static_cast<qint64>(roundHalfAway(total / double(quantity), 0)));
    const QJsonValue cost = preview_->value(QStringLiteral("cost_total"));
    d.insert(QStringLiteral("cost"), cost.isUndefined() ? QJsonValue(QJsonValue::Null) : cost);
    d.insert(QStringLiteral("summary"), summaryLine(quantity, materialName));
    return d;
}

// ---------------------------------------------------------------------------------------------
// Reset

void NewOrderViewState::resetPage() {
    // Only the debounce timer is stopped here; the final schedulePrice stops both timers. With a
    // module attached, the size fields are kept since they come from the module. Name and gap are
    // never reset. Because the material is cleared, the final schedulePrice finds inputs not ready
    // and starts no fetch, but it still bumps priceSeq_, so any answer in flight is dropped.
    priceTimer_->stop();
    if (!attached_) {
        texts_[Field::width] = QStringLiteral("90");
        texts_[Field::height] = QStringLiteral("50");
        texts_[Field::depth].clear();
    }
    texts_[Field::qty] = QStringLiteral("1000");
    texts_[Field::braq].clear();
    texts_[Field::cutWidth].clear();
    texts_[Field::cutHeight].clear();
    texts_[Field::profitPct] = QStringLiteral("0");
    profitFixed_.reset();
    agreedPrices_.clear();
    division_ = 0;
    manualCut_ = false;
    gridIndex_ = 0;
    materialId_.reset();
    categoryId_.reset();
    selectedFinishing_.clear();
    twoSidedFinishing_.clear();
    extraRows_.clear();
    preview_.reset();
    priceError_.reset();
    priceLoading_ = false;
    priceWaiting_ = false;
    notify();
    // onDetach_ runs before the final reprice, so its effects are seen by schedulePrice.
    if (onDetach_)
        onDetach_();
    schedulePrice();
}

// ---------------------------------------------------------------------------------------------
// Texts

QString NewOrderViewState::cm(double mmValue) {
    return fmtTrimmed(mmValue / 10.0, 1);
}

QString NewOrderViewState::sheetWithCm(double w, double h) {
    return l10n::tr(QStringLiteral("o.new.sheetWxhCm"), {{QStringLiteral("cw"), cm(w)},
                                                         {QStringLiteral("ch"), cm(h)},
                                                         {QStringLiteral("w"), fmtTrimmed(w, 0)},
                                                         {QStringLiteral("h"), fmtTrimmed(h, 0)}});
}

QString NewOrderViewState::cmMm(double w, double h) {
    return l10n::tr(QStringLiteral("o.new.cmAndMm"), {{QStringLiteral("cw"), cm(w)},
                                                      {QStringLiteral("ch"), cm(h)},
                                                      {QStringLiteral("w"), fmtTrimmed(w, 0)},
                                                      {QStringLiteral("h"), fmtTrimmed(h, 0)}});
}

QString NewOrderViewState::groupedNumber(double value) {
    // Rounds half away from zero, then groups with US English separators whatever the app's
    // locale: 1234.5 gives "1,235".
    const double r = roundHalfAway(value, 0);
    QLocale en(QLocale::English, QLocale::UnitedStates);
    return en.toString(static_cast<qlonglong>(r));
}

QString NewOrderViewState::money(double amount) {
    return l10n::tr(QStringLiteral("o.new.money"), {{QStringLiteral("v"), groupedNumber(amount)}});
}
