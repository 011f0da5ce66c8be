/*
 * Drives the order wizard's steps (module, calculation, confirmation) and keeps the chosen
 * catalogue module, its dimension texts and the measurement in step with the calculation form. The
 * constructor creates the form and wires its input and detach callbacks to this object. `start`
 * connects the optional services, starts the form, loads the module catalogue and starts a
 * periodic reload. Catalogue loads are kept to one at a time, and a files-only reload that arrives
 * mid-load is queued for afterwards. Most mutators end in `rebuild`, which hands the form the
 * current attached module and emits `changed`.
 */
#include "order/order_wizard_state.h"

#include "catalog/server_module_library.h"
#include "core/json_read.h"
#include "l10n/l10n.h"
#include "order/catalog_texts.h"
#include "order/dims.h"
#include "order/wizard_services.h"

#include <QJsonDocument>
#include <QTimer>
#include <QUuid>

#include <cmath>

namespace {

const QString kDimWidth = QStringLiteral("width");
const QString kDimHeight = QStringLiteral("height");
const QString kDimDepth = QStringLiteral("depth");

// Missing, null, zero or negative values give none.
std::optional<double> positive(const QJsonValue& v) {
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    const double d = toDouble(v);
    return d > 0 ? std::optional(d) : std::nullopt;
}

QString recordCode(const QJsonObject& record) {
    return toStr(record.value(QStringLiteral("code"))).value_or(QString());
}

// Snapshot members replace record members of the same name.
QJsonObject withSnapshot(const QJsonObject& record) {
    QJsonObject copy = record;
    const QJsonObject snapshot = catalogModuleSnapshot(record);
    for (auto it = snapshot.begin(); it != snapshot.end(); ++it)
        copy.insert(it.key(), it.value());
    return copy;
}

} // namespace

OrderWizardState::OrderWizardState(std::optional<QString> initialModuleCode, WizardMeasurement* measurement,
                                   WizardConfirmation* confirmation, WizardReferences* references,
                                   QObject* parent)
    : QObject(parent), initialModuleCode_(std::move(initialModuleCode)), measurement_(measurement),
      confirmation_(confirmation), references_(references), catalogLanguage_(applang::code(L10n::lang())),
      idempotencyKey_(QUuid::createUuid().toString(QUuid::WithoutBraces)) {
    // The form is a child of this object, so it is destroyed with it; its callbacks capture `this`
    // for that reason.
    form_ = new NewOrderViewState(this);
    form_->setOnInputs([this](const CalcInputs& in) { onCalcInputs(in); });
    form_->setOnDetach([this] { detachModule(); });
    // Each tick asks for a full catalogue reload, which is skipped while another load runs.
    reloadTimer_ = new QTimer(this);
    reloadTimer_->setInterval(reloadIntervalMs);
    connect(reloadTimer_, &QTimer::timeout, this, [this] { loadServerModules(); });
}

OrderWizardState::~OrderWizardState() = default;

WizardConfirmation* OrderWizardState::confirmation() const {
    return confirmation_;
}

// Each call connects the services again, so a second call would deliver every signal twice.
void OrderWizardState::start() {
    if (confirmation_)
        connect(confirmation_, &WizardConfirmation::changed, this, &OrderWizardState::changed);
    if (measurement_) {
        connect(measurement_, &WizardMeasurement::changed, this, &OrderWizardState::onMeasChanged);
        measurement_->loadMaterials();
    }
    if (references_)
        connect(references_, &WizardReferences::changed, this, &OrderWizardState::changed);
    form_->start(attached());
    loadServerModules();
    connect(&ServerModuleLibrary::filesVersion(), &ModuleFilesVersion::changed, this,
            &OrderWizardState::onCatalogFiles);
    reloadTimer_->start();
}

void OrderWizardState::rebuild() {
    form_->setAttached(attached());
    Q_EMIT changed();
}

void OrderWizardState::setStep(int step) {
    step_ = step;
    rebuild();
}

// ---------------------------------------------------------------------------------------------
// Navigation

void OrderWizardState::next() {
    // Leaving the module step needs a chosen module whose dimensions are all positive; otherwise
    // the wizard stays and shows a toast.
    if (step_ == moduleStep) {
        moduleSkipped_ = false;
        if (!chosen_) {
            rebuild();
            Q_EMIT toast(l10n::tr(QStringLiteral("o.wiz.selectModule")), true);
            return;
        }
        if (!moduleDimsValid()) {
            rebuild();
            Q_EMIT toast(l10n::tr(QStringLiteral("o.wiz.dimsFirst")), true);
            return;
        }
        attachModule();
        setStep(calcStep);
        return;
    }
    if (step_ == calcStep) {
        if (references_ && references_->blocksNext()) {
            Q_EMIT toast(l10n::tr(QStringLiteral("ref.requiredHint")), true);
            return;
        }
        // The draft is taken only when the form has one and no price is pending. It is kept in
        // `takenDraft_` for the confirmation step and for `attachModule`'s quantity.
        const std::optional<QJsonObject> draft = form_->wizardDraft();
        if (!draft || form_->pricingPending()) {
            Q_EMIT toast(l10n::tr(QStringLiteral("o.wiz.calcFirst")), true);
            return;
        }
        takenDraft_ = draft;
        setStep(confirmStep);
    }
}

void OrderWizardState::back() {
    // Going back is blocked on the first step, during submission and once an order exists.
    if (step_ > moduleStep && !submitting_ && !hasOrder_)
        setStep(step_ - 1);
}

void OrderWizardState::skipToCalc() {
    moduleSkipped_ = true;
    moduleAttached_ = false;
    setStep(calcStep);
}

void OrderWizardState::detachModule() {
    // The early return makes repeated form resets after a detach cost nothing.
    if (moduleSkipped_)
        return;
    moduleSkipped_ = true;
    moduleAttached_ = false;
    rebuild();
}

void OrderWizardState::setSubmitting(bool on) {
    submitting_ = on;
    rebuild();
}

void OrderWizardState::setHasOrder(bool on) {
    hasOrder_ = on;
    rebuild();
}

// ---------------------------------------------------------------------------------------------
// Catalogue

void OrderWizardState::loadServerModules(bool filesOnly) {
    // A request made during a load is dropped here. `onCatalogFiles` queues files-only reloads
    // itself, while timer ticks are simply lost.
    if (catalogLoading_)
        return;
    catalogLoading_ = true;
    Q_EMIT changed();
    // The wrapper coroutine holds its own guarded pointer and swallows errors, so a failed load
    // never escapes the timer or signal that started it.
    [](QPointer<OrderWizardState> self, bool files) -> QCoro::Task<> {
        try {
            co_await self->loadCatalog(files);
        } catch (...) {
        }
    }(this, filesOnly);
}

QCoro::Task<> OrderWizardState::loadCatalog(bool filesOnly) {
    // The object may be destroyed while a load is awaited. `self` is checked before touching any
    // member afterwards.
    QPointer<OrderWizardState> self(this);
    try {
        std::optional<ServerModuleCatalog> catalog;
        if (filesOnly)
            catalog = co_await ServerModuleLibrary::reloadCached();
        else
            catalog = co_await ServerModuleLibrary::loadCatalog();
        // An empty result applies nothing and records no error.
        if (self && catalog)
            applyCatalog(catalog->modules, catalog->categories);
    } catch (...) {
        if (self) {
            // A translation key is stored, not a message.
            catalogError_ = QStringLiteral("o.wiz.catalogLoadFailed");
            rebuild();
        }
    }
    if (!self)
        co_return;
    // The loading flag clears on both success and failure. Only then can the queued files reload
    // run, because `loadServerModules` returns early while loading.
    catalogLoading_ = false;
    rebuild();
    if (filesReloadPending_) {
        filesReloadPending_ = false;
        loadServerModules(true);
    }
}

void OrderWizardState::onCatalogFiles() {
    if (catalogLoading_)
        filesReloadPending_ = true;
    else
        loadServerModules(true);
}

// Only modules passing `moduleFoldApproved` are kept. A category filter whose id is no longer
// listed is cleared.
void OrderWizardState::applyCatalog(const QList<QJsonObject>& modules, const QList<QJsonObject>& categories) {
    modules_.clear();
    for (const QJsonObject& m : modules)
        if (moduleFoldApproved(m))
            modules_.append(m);
    categories_ = categories;
    catalogError_.reset();

    if (!categoryFilter_.isEmpty()) {
        bool found = false;
        for (const QJsonObject& c : categories_)
            if (toStr(c.value(QStringLiteral("id"))).value_or(QString()) == categoryFilter_)
                found = true;
        if (!found)
            categoryFilter_.clear();
    }

    // The chosen module is reconciled only while no order exists and nothing is being submitted.
    // If it disappeared, the whole selection is cleared and the wizard returns to the module step.
    if (chosen_ && !hasOrder_ && !submitting_) {
        const QJsonObject* found = nullptr;
        for (const QJsonObject& m : modules_)
            if (recordCode(m) == chosen_->code) {
                found = &m;
                break;
            }
        if (!found) {
            chosenModule_.reset();
            chosen_.reset();
            selectedPanel_.reset();
            design_ = QJsonObject();
            if (step_ > moduleStep)
                step_ = moduleStep;
        } else {
            // `chosenModule_` is always set together with `chosen_`, so dereferencing it here is
            // sound.
            const QJsonObject& now = *chosenModule_;
            const bool sameStamp =
                found->value(QStringLiteral("updated_at")) == now.value(QStringLiteral("updated_at"));
            const QJsonValue nowSpec = now.value(QStringLiteral("fold_spec"));
            const QJsonValue newSpec = found->value(QStringLiteral("fold_spec"));
            // The held record is kept only when its `updated_at` matches and it does not lack a
            // `fold_spec` that the new record has. Otherwise it is refreshed.
            const bool specKept =
                !(nowSpec.isNull() || nowSpec.isUndefined()) || newSpec.isNull() || newSpec.isUndefined();
            if (!(sameStamp && specKept)) {
                chosenModule_ = withSnapshot(*found);
                chosen_ = savedModule(*found);
            }
        }
    }

    // Runs once, on the first catalogue with modules. It picks the module named by
    // `initialModuleCode_`, or the first module when that code is not found, and attaches it.
    if (!initialSelectionMade_ && !modules_.isEmpty()) {
        initialSelectionMade_ = true;
        QJsonObject pick = modules_.first();
        if (initialModuleCode_)
            for (const QJsonObject& m : modules_)
                if (recordCode(m) == *initialModuleCode_) {
                    pick = m;
                    break;
                }
        useSaved(pick);
        attachModule();
    }
    rebuild();
}

void OrderWizardState::setCategoryFilter(const QString& id) {
    categoryFilter_ = id;
    rebuild();
}

void OrderWizardState::setSearchText(const QString& text) {
    searchText_ = text;
    rebuild();
}

// ---------------------------------------------------------------------------------------------
// Catalogue language

void OrderWizardState::setCatalogLanguage(const QString& code) {
    // The language is applied before saving, so it stays in use even if saving fails; the toast is
    // in the new language.
    catalogLanguage_ = code;
    rebuild();
    try {
        CatalogPreferences::saveLanguage(code);
    } catch (const std::exception&) {
        Q_EMIT toast(trIn(catalogLanguage_, QStringLiteral("o.wiz.langSaveFailed")), true);
    }
}

// ---------------------------------------------------------------------------------------------
// Chosen module

SavedModule OrderWizardState::savedModule(const QJsonObject& record) const {
    return {recordCode(record), catalogModuleName(record, catalogLanguage_)};
}

void OrderWizardState::useSaved(const QJsonObject& record) {
    // Clearing the edit flag and seed key lets the new module's measurement revision seed the
    // texts again.
    dimensionsEdited_ = false;
    lastSeedKey_.reset();
    chosenModule_ = withSnapshot(record);
    chosen_ = savedModule(record);
    design_ = asMap(record.value(QStringLiteral("design")));
    selectedPanel_.reset();
    auto sizeText = [&](const char* key) {
        const std::optional<double> v = positive(record.value(QLatin1String(key)));
        return v ? fmtDimMm(*v) : QString();
    };
    // Texts come from the record's positive sizes, empty otherwise. `seedModuleDims` may then
    // replace them from the measurement.
    setDimText(kDimWidth, sizeText("width_mm"), false);
    setDimText(kDimHeight, sizeText("height_mm"), false);
    setDimText(kDimDepth, sizeText("depth_mm"), false);
    seedModuleDims();
    // Uses `designer_note` and falls back to `description` when that gives none.
    note_ = toStr(record.value(QStringLiteral("designer_note")))
                .value_or(toStr(record.value(QStringLiteral("description"))).value_or(QString()));
    rebuild();
}

void OrderWizardState::chooseModule(const QJsonObject& record) {
    moduleSkipped_ = false;
    useSaved(record);
    attachModule();
}

void OrderWizardState::attachModule() {
    if (!chosenModule_)
        return;
    moduleAttached_ = true;
    // The measurement is switched only to a different module. It gets the taken draft's
    // `calc_quantity` when that parses as a whole number.
    if (measurement_ && measurement_->moduleCode() != chosen_->code) {
        std::optional<qint64> quantity;
        if (takenDraft_ && takenDraft_->contains(QStringLiteral("calc_quantity"))) {
            bool ok = false;
            const qint64 q = toStr(takenDraft_->value(QStringLiteral("calc_quantity")))
                                 .value_or(QString())
                                 .toLongLong(&ok);
            if (ok)
                quantity = q;
        }
        measurement_->useModule(*chosenModule_, quantity);
    }
    rebuild();
}

std::optional<AttachedModule> OrderWizardState::attached() const {
    if (!moduleAttached_ || !chosenModule_)
        return std::nullopt;
    AttachedModule m;
    const QJsonObject& rec = *chosenModule_;
    m.code = recordCode(rec);
    m.name = toStr(rec.value(QStringLiteral("name"))).value_or(QString());
    const bool revision = measurement_ && measurement_->hasRevision() && measurement_->moduleCode() == m.code;
    // The net counts as loading while a measurement exists without a revision for this module and
    // without a revision error.
    m.netLoading = !revision && measurement_ && !measurement_->hasRevisionError();
    m.width = positive(rec.value(QStringLiteral("width_mm")));
    m.height = positive(rec.value(QStringLiteral("height_mm")));
    // A module without a height uses its depth as the second side.
    if (!m.height)
        m.height = positive(rec.value(QStringLiteral("depth_mm")));
    // Only dimensions whose text parses to a positive size are passed to the form.
    for (const QString& name : moduleDimNames()) {
        const double v = parseDimMm(dimText(name));
        if (v > 0)
            m.sizes.insert(name, v);
    }
    return m;
}

// ---------------------------------------------------------------------------------------------
// Module dimensions

QString OrderWizardState::dimText(const QString& name) const {
    // Any name other than width or depth maps to the height text.
    if (name == kDimWidth)
        return widthText_;
    if (name == kDimDepth)
        return depthText_;
    return heightText_;
}

void OrderWizardState::setDimText(const QString& name, const QString& text, bool byManager) {
    QString& field = name == kDimWidth ? widthText_ : name == kDimDepth ? depthText_ : heightText_;
    // A manager's edit marks the sizes edited even when the text is unchanged. This stops later
    // seeding from overwriting them.
    if (byManager)
        dimensionsEdited_ = true;
    if (field == text)
        return;
    field = text;
    // A depth change is pushed to the measurement before views refresh.
    if (name == kDimDepth)
        onDepthChanged();
    rebuild();
}

QStringList OrderWizardState::moduleDimNames() const {
    QStringList names;
    if (!chosenModule_)
        return names;
    // A revision for the same module decides the dimension names. Otherwise the order is width,
    // depth, height, limited to positive nominal sizes.
    if (measurement_ && measurement_->hasRevision() && chosen_ && measurement_->moduleCode() == chosen_->code)
        return measurement_->dimensionNames();
    for (const QString& n : {kDimWidth, kDimDepth, kDimHeight})
        if (positive(chosenModule_->value(n + QStringLiteral("_mm"))))
            names.append(n);
    return names;
}

std::optional<double> OrderWizardState::moduleNominal(const QString& name) const {
    if (!chosenModule_)
        return std::nullopt;
    return positive(chosenModule_->value(name + QStringLiteral("_mm")));
}

std::optional<QString> OrderWizardState::moduleDimError(const QString& name) const {
    const double v = parseDimMm(dimText(name));
    if (!(v > 0))
        return trIn(catalogLanguage_, QStringLiteral("o.studio.dimRequired"));
    return std::nullopt;
}

bool OrderWizardState::moduleDimsValid() const {
    const QStringList names = moduleDimNames();
    // A module without any dimension can never pass the module step.
    if (names.isEmpty())
        return false;
    for (const QString& n : names)
        if (moduleDimError(n))
            return false;
    return true;
}

bool OrderWizardState::moduleDimsChanged() const {
    // Only dimensions with a nominal size are compared, within 0.0005 mm.
    for (const QString& n : moduleDimNames())
        if (const std::optional<double> nominal = moduleNominal(n))
            if (std::abs(parseDimMm(dimText(n)) - *nominal) > 0.0005)
                return true;
    return false;
}

void OrderWizardState::resetModuleDims() {
    dimensionsEdited_ = false;
    for (const QString& n : moduleDimNames())
        if (const std::optional<double> nominal = moduleNominal(n))
            setDimText(n, fmtDimMm(*nominal), false);
    rebuild();
}

void OrderWizardState::seedModuleDims() {
    if (!measurement_ || !chosen_ || !measurement_->hasRevision() ||
        measurement_->moduleCode() != chosen_->code)
        return;
    // The measurement's revision key stands in for the revision id.
    const QString key = chosen_->code + QLatin1Char(':') + measurement_->dimensionNames().join(',');
    // Each revision seeds once. Code "BX1" with names width, depth, height gives the key
    // "BX1:width,depth,height".
    if (lastSeedKey_ == key)
        return;
    lastSeedKey_ = key;
    // The key is recorded even when the manager has edited, so his texts survive this revision.
    if (dimensionsEdited_)
        return;
    const QStringList names = moduleDimNames();
    // All three texts are written, so dimensions missing from the revision are emptied.
    for (const QString& n : {kDimWidth, kDimDepth, kDimHeight}) {
        const std::optional<double> nominal = names.contains(n) ? moduleNominal(n) : std::nullopt;
        setDimText(n, nominal ? fmtDimMm(*nominal) : QString(), false);
    }
}

std::optional<double> OrderWizardState::depthMm() const {
    const double v = parseDimMm(depthText_);
    return v > 0 ? std::optional(v) : std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Measurement mirroring

QString OrderWizardState::dimTextOf(std::optional<double> value) {
    // None or a non-positive value gives an empty text.
    if (!value)
        return {};
    return *value > 0 ? fmtDimMm(*value) : QString();
}

void OrderWizardState::onMeasChanged() {
    seedModuleDims();
    if (moduleAttached_)
        rebuild();
}

void OrderWizardState::onDepthChanged() {
    if (!measurement_ || !measurement_->hasRevision())
        return;
    const QString text = dimTextOf(depthMm());
    // Written only when it differs, so an unchanged depth is not sent again.
    if (measurement_->input(kDimDepth) != text)
        measurement_->setInput(kDimDepth, text);
}

void OrderWizardState::setMeasMaterial(qint64 materialId) {
    // Only the first material role follows the form. Callers check `measurement_` before calling.
    const QStringList roles = measurement_->materialRoles();
    if (roles.isEmpty())
        return;
    if (measurement_->roleMaterial(roles.first()) != materialId)
        measurement_->setMaterial(roles.first(), materialId);
}

void OrderWizardState::onCalcInputs(const CalcInputs& in) {
    // Form inputs reach the measurement only while this module is attached and the measurement
    // holds its revision.
    if (!moduleAttached_ || !measurement_ || !measurement_->hasRevision() || !chosen_ ||
        measurement_->moduleCode() != chosen_->code)
        return;
    // Quantity and material pass even when the width is not yet a positive number.
    if (in.quantity > 0)
        measurement_->setInput(QStringLiteral("quantity"), QString::number(in.quantity));
    if (in.materialId)
        setMeasMaterial(*in.materialId);
    if (!(in.width > 0))
        return;
    const QStringList names = measurement_->dimensionNames();
    // A new form depth goes through `setDimText`, so the depth text and, through `onDepthChanged`,
    // the measurement both update.
    if (names.contains(kDimDepth) && in.depth && *in.depth > 0 &&
        std::optional<double>(*in.depth) != depthMm())
        setDimText(kDimDepth, fmtDimMm(*in.depth), false);
    measurement_->setInput(kDimWidth, fmtDimMm(in.width));
    if (names.contains(kDimHeight) && in.height > 0)
        measurement_->setInput(kDimHeight, fmtDimMm(in.height));
    if (names.contains(kDimDepth) && depthMm())
        measurement_->setInput(kDimDepth, dimTextOf(depthMm()));
}
