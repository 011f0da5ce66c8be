/*
 * Keeps one material measurement in step with a set of text inputs. Each TextInput edit goes
 * through onInput to schedule, which raises runSeq_, marks a held result stale, shows loading and
 * restarts the single-shot debounce. When the debounce fires, startRun launches run, which builds
 * the request with buildBody, asks the API for a preview, and installs the answer only if the
 * controller still exists, is not disposed and runSeq_ still equals the number it took. useModule
 * loads a module's published revision under its own revisionSeq_ guard, fills the inputs and then
 * measures at once. While silent_ is set, the controller's own writes into inputs trigger no
 * reaction.
 */
#include "measurement/measurement_controller.h"

#include "core/json_read.h"
#include "measurement/measurement_api.h"

#include <QJsonArray>
#include <QPointer>

namespace measurement {

namespace {

// The dimension names serve three purposes: request keys under parameters_mm, keys in fieldErrors_
// and arguments to dimensionInput.
const QString kWidth = QStringLiteral("width");
const QString kDepth = QStringLiteral("depth");
const QString kHeight = QStringLiteral("height");
const QString kBoard = QStringLiteral("board");
const QString kProductionPlan = QStringLiteral("production_plan");
const QString kNotApproved = QStringLiteral("MODULE_NOT_APPROVED");

// Turns an absent value into JSON null, so handoff always writes the key instead of leaving it
// out.
QJsonValue optionalValue(const std::optional<QString>& v) {
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}

QJsonValue optionalValue(const std::optional<qint64>& v) {
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}

} // namespace

// The four inputs start empty and are children of the role, so they are deleted with it. Their
// signals are connected by ensureRoles, not here.
RoleMaterial::RoleMaterial(QString roleName, QObject* parent)
    : QObject(parent), role(std::move(roleName)), gsm(new TextInput({}, this)),
      sheetW(new TextInput({}, this)), sheetH(new TextInput({}, this)), thickness(new TextInput({}, this)) {}

// Every input is made through makeInput, so each edit schedules a measurement. The timer is
// single-shot and schedule restarts it, so a run starts 350 ms after the last edit, not the first.
MeasurementController::MeasurementController(std::shared_ptr<MeasurementApi> api, QObject* parent)
    : QObject(parent), api_(std::move(api)) {
    width_ = makeInput({});
    depth_ = makeInput({});
    height_ = makeInput({});
    quantity_ = makeInput(QStringLiteral("1"));
    bleed_ = makeInput(QStringLiteral("3"));
    gap_ = makeInput(QStringLiteral("4"));
    marginLeft_ = makeInput(QStringLiteral("10"));
    marginRight_ = makeInput(QStringLiteral("10"));
    marginTop_ = makeInput(QStringLiteral("10"));
    marginBottom_ = makeInput(QStringLiteral("10"));
    setupSheets_ = makeInput(QStringLiteral("5"));
    allowance_ = makeInput(QStringLiteral("5"));
    debounce_.setSingleShot(true);
    debounce_.setInterval(debounceDelay);
    connect(&debounce_, &QTimer::timeout, this, &MeasurementController::startRun);
}

MeasurementController::~MeasurementController() {
    dispose();
}

// Parenting to the controller lets dispose find the input through findChildren.
TextInput* MeasurementController::makeInput(const QString& initial) {
    auto* input = new TextInput(initial, this);
    connect(input, &TextInput::textChanged, this, &MeasurementController::onInput);
    return input;
}

void MeasurementController::notify() {
    if (!disposed_)
        Q_EMIT changed();
}

// Repeated calls do nothing. findChildren searches recursively, so it also reaches the inputs
// owned by each RoleMaterial.
void MeasurementController::dispose() {
    if (disposed_)
        return;
    disposed_ = true;
    debounce_.stop();
    // Inputs stay alive until the controller itself goes (editors may still point at them), but
    // they no longer reach it.
    for (TextInput* input : findChildren<TextInput*>())
        input->disconnect(this);
}

// Any name other than depth or height falls back to the width input. For example, a revision
// parameter field named "length" reads and writes width_.
TextInput* MeasurementController::dimensionInput(const QString& name) const {
    if (name == kDepth)
        return depth_;
    if (name == kHeight)
        return height_;
    return width_;
}

// Linear search by name that returns the first match or nullptr. Names are unique because
// ensureRoles skips names it already holds.
RoleMaterial* MeasurementController::role(const QString& role) const {
    for (RoleMaterial* r : roles_) {
        if (r->role == role)
            return r;
    }
    return nullptr;
}

// While fill runs, setText on inputs still emits textChanged, but schedule and the mark*Manual
// handlers return early. The flag is cleared even when fill throws.
template <typename F> void MeasurementController::silently(F&& fill) {
    silent_ = true;
    try {
        fill();
    } catch (...) {
        silent_ = false;
        throw;
    }
    silent_ = false;
}

void MeasurementController::onInput() {
    schedule(false);
}

// ---- Scheduling and measuring ----

void MeasurementController::schedule(bool immediate) {
    // Does nothing after dispose, and nothing while the controller itself is writing inputs.
    if (disposed_ || silent_)
        return;
    debounce_.stop();
    // With neither a plain sheet nor a loaded revision there is nothing to measure, so the status
    // is left as it is.
    if (!simpleSheet_ && !revision_)
        return;
    // Raising the sequence makes an answer still in flight for older inputs get dropped in run,
    // and makes a save in flight return none.
    ++runSeq_;
    // A held result stays on screen but is flagged stale until a new answer arrives.
    if (result_)
        stale_ = true;
    status_ = MeasureStatus::loading;
    notify();
    if (immediate)
        startRun();
    else
        debounce_.start();
}

void MeasurementController::startRun() {
    run(); // runs on by itself; it catches every failure
}

QCoro::Task<> MeasurementController::run() {
    // The QPointer shows after the await whether the controller was destroyed. The copied
    // shared_ptr keeps the API object alive across the await either way.
    const QPointer<MeasurementController> self(this);
    const std::shared_ptr<MeasurementApi> api = api_;
    std::optional<OrderedJson> body = buildBody();
    // Each run takes its own number, so a run started earlier no longer matches and its answer is
    // thrown away.
    const int n = ++runSeq_;
    // Invalid inputs give error while a result is held and idle otherwise. error_ is cleared so
    // that only fieldErrors_ explain the failure.
    if (!body) {
        status_ = result_ ? MeasureStatus::error : MeasureStatus::idle;
        error_.reset();
        notify();
        co_return;
    }
    // Stored before the request, so save later posts exactly the body whose answer produced the
    // result on screen.
    lastBody_ = body;
    std::optional<MeasurementResult> answer;
    std::optional<ApiException> failure;
    QString otherFailure;
    try {
        answer = co_await api->preview(*body);
    } catch (const ApiException& e) {
        failure = e;
    } catch (const std::exception& e) {
        otherFailure = QString::fromUtf8(e.what());
    } catch (...) {
        otherFailure = QStringLiteral("unknown failure");
    }
    // The answer is dropped if the controller is gone, disposed or superseded by a newer schedule,
    // run or reset.
    if (!self || disposed_ || runSeq_ != n)
        co_return;
    if (answer) {
        result_ = std::move(answer);
        stale_ = false;
        offline_ = false;
        error_.reset();
        status_ = MeasureStatus::ready;
    } else if (failure) {
        error_ = failure;
        status_ = MeasureStatus::error;
        // On a network failure an older result is kept but flagged offline and stale: with a
        // result held both flags become true, without one both stay false. Any other API code
        // drops the result.
        if (failure->code() == QLatin1String("NETWORK")) {
            offline_ = result_.has_value();
            stale_ = result_.has_value();
        } else {
            result_.reset();
            stale_ = false;
            offline_ = false;
        }
        // Server field errors replace those of buildBody. A field whose message list is empty maps
        // to its own key, for example "quantity" to "quantity".
        if (const auto& fields = failure->fields()) {
            fieldErrors_.clear();
            for (auto it = fields->begin(); it != fields->end(); ++it)
                fieldErrors_.insert(it.key(), it.value().isEmpty() ? it.key() : it.value().first());
        }
    } else {
        // Failures that are not ApiException are wrapped with code "ERROR". offline_ keeps its
        // previous value.
        error_ = ApiException(QStringLiteral("ERROR"), otherFailure);
        status_ = MeasureStatus::error;
        result_.reset();
        stale_ = false;
    }
    notify();
}

// Starts from an empty error map and records the first invalid input it meets. On a plain sheet,
// width and height are both checked first so that both errors can show together.
std::optional<OrderedJson> MeasurementController::buildBody() {
    fieldErrors_.clear();
    if (!simpleSheet_ && !revision_)
        return std::nullopt;

    const auto run = parseCount(quantity_->text());
    if (!run) {
        fieldErrors_.insert(QStringLiteral("quantity"), QStringLiteral("quantity"));
        return std::nullopt;
    }

    OrderedJson components;
    OrderedJson parameters = OrderedJson::object();
    // A plain sheet is sent as a one-element components array built from width and height
    // converted to mm.
    if (simpleSheet_) {
        const auto w = parseLengthMm(width_->text(), unit_);
        const auto h = parseLengthMm(height_->text(), unit_);
        if (!w)
            fieldErrors_.insert(kWidth, kWidth);
        if (!h)
            fieldErrors_.insert(kHeight, kHeight);
        if (!w || !h)
            return std::nullopt;
        components = OrderedJson::array().append(simpleSheetComponent(*w, *h));
    } else {
        // Blank dimensions are left out of parameters_mm. The first unparsable one stops the build
        // with its name as the error key.
        for (const QString& name : dimensionNames()) {
            const QString text = dimensionInput(name)->text();
            if (text.trimmed().isEmpty())
                continue;
            const auto mm = parseLengthMm(text, unit_);
            if (!mm) {
                fieldErrors_.insert(name, name);
                return std::nullopt;
            }
            parameters.insert(name, *mm);
        }
    }

    // A blank gsm is allowed, but non-numeric text fails with a key such as "materials.board.gsm".
    // An unparsable sheet size or thickness is just left out, with no error.
    OrderedJson materials = OrderedJson::array();
    for (const RoleMaterial* r : roles_) {
        const QString gsmText = r->gsm->text();
        const auto gsm = parseDecimal(gsmText);
        if (!gsmText.trimmed().isEmpty() && !gsm) {
            fieldErrors_.insert(QStringLiteral("materials.") + r->role + QStringLiteral(".gsm"),
                                QStringLiteral("gsm"));
            return std::nullopt;
        }
        const auto sheetW = parseLengthMm(r->sheetW->text(), unit_);
        const auto sheetH = parseLengthMm(r->sheetH->text(), unit_);
        const auto thickness = parseDecimal(r->thickness->text());
        OrderedJson m = OrderedJson::object();
        m.insert(QStringLiteral("role"), r->role);
        if (r->materialId)
            m.insert(QStringLiteral("material_id"), *r->materialId);
        // Once a catalogue material is chosen, gsm and sheet_mm are sent only if the user typed
        // over them. sheet_mm needs both sides to parse.
        if (gsm && (!r->materialId || r->gsmManual))
            m.insert(QStringLiteral("gsm"), *gsm);
        if (sheetW && sheetH && (!r->materialId || r->sheetManual))
            m.insert(QStringLiteral("sheet_mm"), OrderedJson::array().append(*sheetW).append(*sheetH));
        if (thickness)
            m.insert(QStringLiteral("thickness_mm"), *thickness);
        if (r->grain != QLatin1String("any"))
            m.insert(QStringLiteral("grain"), r->grain);
        materials.append(m);
    }

    // Margins, bleed, gap and allowance are always read as millimetres, whatever unit_ is. Blank
    // or unparsable text is sent as "0".
    auto millimetres = [](const TextInput* input) {
        return parseDecimal(input->text(), true).value_or(QStringLiteral("0"));
    };
    OrderedJson margins = OrderedJson::object();
    margins.insert(QStringLiteral("left"), millimetres(marginLeft_))
        .insert(QStringLiteral("right"), millimetres(marginRight_))
        .insert(QStringLiteral("top"), millimetres(marginTop_))
        .insert(QStringLiteral("bottom"), millimetres(marginBottom_));
    OrderedJson machine = OrderedJson::object();
    machine.insert(QStringLiteral("margins_mm"), margins)
        .insert(QStringLiteral("bleed_mm"), millimetres(bleed_))
        .insert(QStringLiteral("gap_mm"), millimetres(gap_))
        .insert(QStringLiteral("allow_rotate"), allowRotate_);
    // Setup sheets and allowance belong to the production plan only. A geometric request leaves
    // them out.
    if (mode_ == kProductionPlan) {
        machine.insert(QStringLiteral("setup_sheets"), parseCount(setupSheets_->text()).value_or(0));
        machine.insert(QStringLiteral("allowance_percent"), millimetres(allowance_));
    }

    // The body is an OrderedJson whose insertion order fixes the key order. The idempotency key
    // hashes the compact text, so reordering these inserts changes the key of an otherwise equal
    // save. unit is always "mm" because every length was converted above.
    OrderedJson body = OrderedJson::object();
    if (simpleSheet_)
        body.insert(QStringLiteral("components"), components);
    else
        body.insert(QStringLiteral("module_revision_id"), revision_->id);
    body.insert(QStringLiteral("mode"), mode_)
        .insert(QStringLiteral("quantity"), *run)
        .insert(QStringLiteral("unit"), QStringLiteral("mm"))
        .insert(QStringLiteral("dimensions_basis"), basis_);
    if (!simpleSheet_ && parameters.size() > 0)
        body.insert(QStringLiteral("parameters_mm"), parameters);
    body.insert(QStringLiteral("materials"), materials)
        .insert(QStringLiteral("machine_profile"), machine)
        .insert(QStringLiteral("waste_model"), QStringLiteral("productive_sheets_allowance"));
    return body;
}

// A plain sheet uses width and height. With no revision all three are used. A revision uses its
// parameter fields in their order if it has any, otherwise only the dimensions whose nominal size
// parses above zero. For example, nominal width 200, depth 0 and height 50 give width and height.
QStringList MeasurementController::dimensionNames() const {
    if (simpleSheet_)
        return {kWidth, kHeight};
    if (!revision_)
        return {kWidth, kDepth, kHeight};
    QStringList names;
    if (!revision_->parameterFields.isEmpty()) {
        for (const ParameterField& field : revision_->parameterFields)
            names.append(field.name);
        return names;
    }
    for (const QString& name : {kWidth, kDepth, kHeight}) {
        const auto value = parseReal(revision_->nominalMm.value(name));
        if (value && *value > 0)
            names.append(name);
    }
    return names;
}

// ---- What is measured ----

QCoro::Task<> MeasurementController::useModule(QJsonObject module, std::optional<qint64> quantityOverride) {
    const QPointer<MeasurementController> self(this);
    const std::shared_ptr<MeasurementApi> api = api_;
    // Switching modules drops the old revision, its error and any result, snapshot and field
    // errors before the new revision is asked for.
    simpleSheet_ = false;
    module_ = module;
    revision_.reset();
    revisionError_.reset();
    resetResult();
    // Whatever an earlier module's revision request brings is no longer wanted.
    const int n = ++revisionSeq_;
    // Both ids are required: the revision id comes from module.publication.published_revision_id.
    // If either is missing, the module is reported as not approved without any request.
    const auto revisionId = asInt(
        asMap(module.value(QLatin1String("publication"))).value(QLatin1String("published_revision_id")));
    const auto moduleId = asInt(module.value(QLatin1String("id")));
    if (!revisionId || !moduleId) {
        loadingRevision_ = false;
        revisionError_ = kNotApproved;
        notify();
        co_return;
    }
    loadingRevision_ = true;
    notify();

    std::optional<ModuleRevision> loaded;
    std::optional<QString> failure;
    try {
        loaded = co_await api->revision(*moduleId, *revisionId);
    } catch (const ApiException& e) {
        // A not-approved code is kept as is, other API errors show their message, and any other
        // failure reads as "NETWORK".
        failure = e.code() == kNotApproved ? kNotApproved : e.message();
    } catch (...) {
        failure = QStringLiteral("NETWORK");
    }
    // A later useModule or useSimpleSheet has raised revisionSeq_, and this answer is discarded.
    if (!self || disposed_ || revisionSeq_ != n)
        co_return;

    if (loaded) {
        revision_ = std::move(loaded);
        basis_ = revision_->basisChoices().first();
        // Roles missing from the revision are removed and deleted later. Roles it lists but the
        // controller lacks are added.
        ensureRoles(revision_->materialRoles());
        // Dimensions are overwritten with the revision's nominal sizes in the current unit. A
        // nominal thickness is written only into a role whose thickness input is still empty.
        silently([&] {
            for (const QString& name : {kWidth, kDepth, kHeight}) {
                dimensionInput(name)->setText(mmInUnit(revision_->nominalMm.value(name), unit_));
            }
            if (quantityOverride)
                quantity_->setText(QString::number(*quantityOverride));
            for (const QJsonObject& applicable : revision_->applicableMaterials) {
                const QString roleName = textOr(applicable.value(QLatin1String("role")), kBoard);
                const QJsonValue thickness =
                    asMap(applicable.value(QLatin1String("thickness_mm"))).value(QLatin1String("nominal"));
                RoleMaterial* r = role(roleName);
                if (thickness.isNull() || thickness.isUndefined() || !r || !r->thickness->text().isEmpty())
                    continue;
                r->thickness->setText(fmtDec(thickness).remove(QLatin1Char(' ')));
            }
        });
    } else {
        revisionError_ = failure;
    }
    // A failed load leaves status idle from resetResult. Only a loaded revision measures at once,
    // without the debounce.
    loadingRevision_ = false;
    notify();
    if (revision_)
        schedule(true);
}

// Only the board role is kept. With width and height still empty, the debounced run that follows
// ends in idle.
void MeasurementController::useSimpleSheet() {
    simpleSheet_ = true;
    module_.reset();
    revision_.reset();
    revisionError_.reset();
    basis_ = QStringLiteral("neutral");
    ensureRoles({kBoard});
    resetResult();
    // Invalidates any revision request still running from useModule.
    ++revisionSeq_;
    loadingRevision_ = false;
    notify();
    schedule(false);
}

// A module is taken up again from its revision, which keeps the typed quantity but resets the
// dimensions to their nominal values. With neither a plain sheet nor a module, nothing happens.
QCoro::Task<> MeasurementController::recalculate() {
    if (simpleSheet_) {
        schedule(true);
        co_return;
    }
    if (module_) {
        const QJsonObject module = *module_;
        co_await useModule(module, parseCount(quantity_->text()));
    }
}

// Raising runSeq_ discards answers and saves in flight. lastBody_ is kept, but save refuses to run
// without a result.
void MeasurementController::resetResult() {
    ++runSeq_;
    debounce_.stop();
    result_.reset();
    stale_ = false;
    offline_ = false;
    error_.reset();
    fieldErrors_.clear();
    snapshotId_.reset();
    savedInputHash_.reset();
    status_ = MeasureStatus::idle;
}

// New roles are appended after the existing ones in the order given. The removal walks backwards
// so that takeAt leaves the indices still to be visited unchanged.
void MeasurementController::ensureRoles(const QStringList& names) {
    for (const QString& name : names) {
        if (role(name))
            continue;
        auto* r = new RoleMaterial(name, this);
        for (TextInput* input : {r->gsm, r->sheetW, r->sheetH, r->thickness})
            connect(input, &TextInput::textChanged, this, &MeasurementController::onInput);
        // Edits to gsm and sheet inputs reach the controller twice, through onInput and through
        // the mark handlers. Both schedule, which only restarts the debounce.
        connect(r->gsm, &TextInput::textChanged, this, [this, name] { markGsmManual(name); });
        connect(r->sheetW, &TextInput::textChanged, this, [this, name] { markSheetManual(name); });
        connect(r->sheetH, &TextInput::textChanged, this, [this, name] { markSheetManual(name); });
        roles_.append(r);
    }
    for (qsizetype i = roles_.size() - 1; i >= 0; --i) {
        if (!names.contains(roles_.at(i)->role))
            disposeRole(roles_.takeAt(i));
    }
}

// The inputs are cut off from the controller at once. Deletion waits for the event loop.
void MeasurementController::disposeRole(RoleMaterial* r) {
    for (TextInput* input : {r->gsm, r->sheetW, r->sheetH, r->thickness})
        input->disconnect(this);
    r->deleteLater();
}

// ---- Settings ----

void MeasurementController::markGsmManual(const QString& name) {
    RoleMaterial* r = role(name);
    if (!r || silent_)
        return;
    // The flag is true only over a chosen catalogue material. For manual entry buildBody sends gsm
    // anyway.
    r->gsmManual = r->materialId.has_value();
    schedule(false);
}

void MeasurementController::markSheetManual(const QString& name) {
    RoleMaterial* r = role(name);
    if (!r || silent_)
        return;
    r->sheetManual = r->materialId.has_value();
    schedule(false);
}

// The id is set even when the catalogue lacks it or is not loaded yet. In that case the inputs
// keep their text.
void MeasurementController::setMaterial(const QString& name, std::optional<qint64> materialId) {
    RoleMaterial* r = role(name);
    if (!r)
        return;
    r->materialId = materialId;
    std::optional<QJsonObject> material;
    if (materialId) {
        for (const QJsonObject& m : materials_) {
            if (asInt(m.value(QLatin1String("id"))) == materialId) {
                material = m;
                break;
            }
        }
    }
    if (material) {
        silently([&] {
            // A material without gsm offers its density in its place.
            QJsonValue gsm = material->value(QLatin1String("gsm"));
            if (gsm.isNull() || gsm.isUndefined())
                gsm = material->value(QLatin1String("density"));
            r->gsm->setText(gsm.isNull() || gsm.isUndefined() ? QString()
                                                              : fmtDec(gsm, 3).remove(QLatin1Char(' ')));
            r->sheetW->setText(mmInUnit(textOrNone(material->value(QLatin1String("width_mm"))), unit_));
            r->sheetH->setText(mmInUnit(textOrNone(material->value(QLatin1String("height_mm"))), unit_));
            // Cleared after the silent fill, so buildBody sends the catalogue id rather than these
            // filled-in values.
            r->gsmManual = false;
            r->sheetManual = false;
        });
    }
    schedule(false);
}

// Schedules even if no role has that name.
void MeasurementController::setMaterialGrain(const QString& name, const QString& grain) {
    if (RoleMaterial* r = role(name))
        r->grain = grain;
    schedule(false);
}

// The category only filters materialsFor, so the change is reported without measuring again.
void MeasurementController::setMaterialCategory(const QString& name, std::optional<QString> categoryId) {
    if (RoleMaterial* r = role(name)) {
        r->categoryId = std::move(categoryId);
        notify();
    }
}

// An absent or empty category gives the whole catalogue. Otherwise category_id is compared as text
// with the chosen id.
QList<QJsonObject> MeasurementController::materialsFor(const QString& name) const {
    const RoleMaterial* r = role(name);
    if (!r || !r->categoryId || r->categoryId->isEmpty())
        return materials_;
    QList<QJsonObject> list;
    for (const QJsonObject& m : materials_) {
        if (textForm(m.value(QLatin1String("category_id"))) == *r->categoryId)
            list.append(m);
    }
    return list;
}

// Under a revision only its basis choices are accepted. Without one any value passes.
void MeasurementController::setBasis(const QString& basis) {
    if (revision_ && !revision_->basisChoices().contains(basis))
        return;
    basis_ = basis;
    schedule(false);
}

// Only mm and cm are accepted. Typed lengths are read in the old unit and rewritten in the new
// one; for example "25" in cm reads as 250 mm. Unparsable texts stay as typed. Thickness, margins,
// bleed and gap are mm and stay untouched. No measurement is scheduled, since the body in mm does
// not change.
void MeasurementController::setUnit(const QString& unit) {
    if (unit == unit_ || (unit != QLatin1String("mm") && unit != QLatin1String("cm")))
        return;
    const QString old = unit_;
    unit_ = unit;
    silently([&] {
        auto convert = [&](TextInput* input) {
            if (const auto mm = parseLengthMm(input->text(), old))
                input->setText(mmInUnit(mm, unit_));
        };
        convert(width_);
        convert(depth_);
        convert(height_);
        for (RoleMaterial* r : roles_) {
            convert(r->sheetW);
            convert(r->sheetH);
        }
    });
    notify();
}

// Every value other than production_plan becomes geometric.
void MeasurementController::setMode(const QString& mode) {
    mode_ = mode == kProductionPlan ? kProductionPlan : QStringLiteral("geometric");
    schedule(false);
}

void MeasurementController::setAllowRotate(bool allow) {
    allowRotate_ = allow;
    schedule(false);
}

// The lists are replaced even after dispose, as long as the object exists, but no change is
// signalled then.
QCoro::Task<> MeasurementController::loadMaterials() {
    const QPointer<MeasurementController> self(this);
    const std::shared_ptr<MeasurementApi> api = api_;
    try {
        MaterialsCatalog catalog = co_await api->materials();
        if (!self)
            co_return;
        materials_ = std::move(catalog.materials);
        materialCategories_ = std::move(catalog.materialCategories);
        if (disposed_)
            co_return;
        notify();
    } catch (...) {
        // The lists stay as they were; the manager can still type the material by hand.
    }
}

// ---- Save and hand-off ----

QCoro::Task<std::optional<qint64>> MeasurementController::save() {
    // Only a current, ready result can be saved, and only one save at a time.
    if (!result_ || stale_ || status_ != MeasureStatus::ready || saving_)
        co_return std::nullopt;
    std::optional<OrderedJson> body = lastBody_ ? lastBody_ : buildBody();
    if (!body)
        co_return std::nullopt;
    const QPointer<MeasurementController> self(this);
    const std::shared_ptr<MeasurementApi> api = api_;
    // Every input change, every new module and the plain sheet raise runSeq: an answer that finds
    // another value belongs to a state that is gone and must not be installed over the new one.
    const int savedRun = runSeq_;
    // saving_ blocks a second save. On failure it is cleared before the exception goes on to the
    // caller.
    saving_ = true;
    notify();

    std::optional<MeasurementResult> answer;
    try {
        answer = co_await api->save(*body);
    } catch (...) {
        if (self) {
            saving_ = false;
            notify();
        }
        throw;
    }
    if (!self)
        co_return std::nullopt;
    saving_ = false;
    if (disposed_)
        co_return std::nullopt;
    if (runSeq_ != savedRun) {
        notify();
        co_return std::nullopt;
    }
    snapshotId_ = answer->snapshotId();
    // The hash comes from the save answer, or otherwise from the result already held. It is what
    // snapshotCurrent compares against.
    const QString answerHash = answer->inputHash();
    if (!answerHash.isEmpty())
        savedInputHash_ = answerHash;
    else if (result_)
        savedInputHash_ = result_->inputHash();
    else
        savedInputHash_.reset();
    // The answer replaces the result on screen only when it carries a components array.
    if (answer->raw().value(QLatin1String("components")).isArray()) {
        result_ = std::move(answer);
        stale_ = false;
    }
    notify();
    co_return snapshotId_;
}

// For example, right after a save the hashes match. An edit sets stale_, and the next result
// differs in hash if the inputs changed, so either makes this false.
bool MeasurementController::snapshotCurrent() const {
    return snapshotId_ && result_ && savedInputHash_ == result_->inputHash() && !stale_;
}

bool MeasurementController::resizedEstimate() const {
    return result_ && result_->resized() && !stale_;
}

// Parameters are read from the current inputs, with null for blank or unparsable text. gsm is
// passed as the raw typed text. The geometry hash prefers the result over the revision.
QJsonObject MeasurementController::handoff() const {
    QJsonObject map;
    map.insert(QStringLiteral("module"), module_ ? QJsonValue(*module_) : QJsonValue(QJsonValue::Null));
    map.insert(QStringLiteral("module_revision_id"),
               revision_ ? QJsonValue(revision_->id) : QJsonValue(QJsonValue::Null));
    QJsonValue geometry(QJsonValue::Null);
    if (result_)
        geometry = result_->geometryHash();
    else if (revision_)
        geometry = revision_->geometryHash;
    map.insert(QStringLiteral("geometry_hash"), geometry);
    map.insert(QStringLiteral("measurement_snapshot_id"), optionalValue(snapshotId_));
    map.insert(QStringLiteral("input_hash"),
               result_ ? QJsonValue(result_->inputHash()) : QJsonValue(QJsonValue::Null));
    QJsonObject parameters;
    for (const QString& name : dimensionNames())
        parameters.insert(name, optionalValue(parseLengthMm(dimensionInput(name)->text(), unit_)));
    map.insert(QStringLiteral("parameters_mm"), parameters);
    map.insert(QStringLiteral("quantity"), optionalValue(parseCount(quantity_->text())));
    QJsonArray materials;
    for (const RoleMaterial* r : roles_) {
        materials.append(QJsonObject{{QStringLiteral("role"), r->role},
                                     {QStringLiteral("material_id"), optionalValue(r->materialId)},
                                     {QStringLiteral("gsm"), r->gsm->text()}});
    }
    map.insert(QStringLiteral("materials"), materials);
    return map;
}

} // namespace measurement
