/*
 * Builds the packaging-module catalogue from server answers. loadCatalog starts the module and
 * category requests together, fetching the whole list or one page. It stores the raw arrays, and
 * any paging meta, in process-wide maps keyed by list kind, then passes them to build. build sorts
 * the categories and turns each active, unarchived module record into a module map through
 * buildModule. That step strips server-sent local paths, attaches preview and fold files from
 * ModuleFileCache, and picks at most one fold spec. reloadCached replays the stored arrays through
 * build, so files cached since then appear without a request; the free helpers at the end name,
 * snapshot and search module maps.
 */
#include "catalog/server_module_library.h"

#include "core/api.h"
#include "geometry/fold3d_spec.h"
#include "geometry/fold_display.h"
#include "l10n/l10n.h"

#include <QHash>
#include <QPair>
#include <QStringList>

#include <algorithm>

namespace {

// Key of the last whole list in lastLists.
const QString kWholeKey = QStringLiteral("order");
// Key of the last paged list; only one page is remembered, so each page load replaces the previous
// one here and in lastMeta.
const QString kPageKey = QStringLiteral("order|page");

// The last raw answers [module records, category records] and the last paging block, by list key.
QHash<QString, QPair<QJsonArray, QJsonArray>>& lastLists() {
    // Function-local static, created on first use and shared by the whole process until
    // resetProcessState clears it.
    static QHash<QString, QPair<QJsonArray, QJsonArray>> lists;
    return lists;
}

// Paging "meta" blocks by list key; loadCatalog writes only the paged key, and reloadCached reads
// it back.
QHash<QString, QJsonObject>& lastMeta() {
    static QHash<QString, QJsonObject> meta;
    return meta;
}

// QJsonObject::value gives undefined for a missing key, so a missing key and an explicit null are
// treated alike everywhere below.
bool isAbsent(const QJsonValue& v) {
    return v.isNull() || v.isUndefined();
}

// A value turned into text: a text as it is, numbers in their shortest form, others as JSON.
QString textOf(const QJsonValue& v) {
    if (v.isString())
        return v.toString();
    // Null and missing both become empty text, so callers cannot tell them from an empty string
    // through this function.
    if (isAbsent(v))
        return {};
    return foldTextForm(v);
}

bool isNonEmptyText(const QJsonValue& v) {
    return v.isString() && !v.toString().isEmpty();
}

// Strict readers: the value of the right kind, or nothing for null; any other kind fails the build.
QJsonArray listOrNull(const QJsonValue& v, const QString& what) {
    if (v.isArray())
        return v.toArray();
    if (isAbsent(v))
        return {};
    // The detail names the field, for example "parts", and CatalogFormatError appends it in
    // parentheses to the user's message.
    throw CatalogFormatError(what);
}

QJsonObject mapOrNull(const QJsonValue& v, const QString& what) {
    if (v.isObject())
        return v.toObject();
    if (isAbsent(v))
        return {};
    throw CatalogFormatError(what);
}

// The page of a part: its "index" as an integer, else its 1-based position.
qint64 pageOf(const QJsonObject& part, int position) {
    // An absent index falls back to the 1-based position, so a part at position 2 without "index"
    // is page 2; a text index such as "3" is not accepted here and throws.
    const QJsonValue index = part.value(QStringLiteral("index"));
    if (index.isDouble())
        return foldTruncate(index.toDouble());
    if (isAbsent(index))
        return position;
    throw CatalogFormatError(QStringLiteral("parts.index"));
}

// Paging numbers: a number truncated; any other value read as a decimal integer text; else none.
std::optional<qint64> lenientInt(const QJsonValue& v) {
    if (v.isDouble())
        return foldTruncate(v.toDouble());
    bool ok = false;
    // Examples: " 12 " gives 12, "12.5" fails toLongLong and gives none, and null becomes empty
    // text and also gives none.
    const qint64 n = textOf(v).trimmed().toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

// Local picture paths never come from the server: every "image_path" in its data is dropped.
bool stripKeyDeep(QJsonArray& list, const QString& key);

// Removes the key at this level, then recurses into every nested object and array. Nested values
// are copies, so the changed children are collected and written back after the loop, which keeps
// the map unchanged while it is being iterated. The result is true when anything at or under this
// map changed, so callers rewrite only changed branches.
bool stripKeyDeep(QJsonObject& map, const QString& key) {
    bool changed = map.contains(key);
    map.remove(key);
    QList<QPair<QString, QJsonValue>> replaced;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        const QJsonValue value = it.value();
        if (value.isObject()) {
            QJsonObject inner = value.toObject();
            if (stripKeyDeep(inner, key))
                replaced.append({it.key(), inner});
        } else if (value.isArray()) {
            QJsonArray inner = value.toArray();
            if (stripKeyDeep(inner, key))
                replaced.append({it.key(), inner});
        }
    }
    // Written back only after iteration has finished.
    for (const auto& [name, value] : std::as_const(replaced))
        map.insert(name, value);
    return changed || !replaced.isEmpty();
}

// Array counterpart: each changed element is replaced at its own index; replace keeps the size, so
// the index loop stays valid.
bool stripKeyDeep(QJsonArray& list, const QString& key) {
    bool changed = false;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QJsonValue value = list.at(i);
        if (value.isObject()) {
            QJsonObject inner = value.toObject();
            if (stripKeyDeep(inner, key)) {
                list.replace(i, inner);
                changed = true;
            }
        } else if (value.isArray()) {
            QJsonArray inner = value.toArray();
            if (stripKeyDeep(inner, key)) {
                list.replace(i, inner);
                changed = true;
            }
        }
    }
    return changed;
}

// One usable cached fold spec found for a part: the part's "fold_approved" when it is a bool, the
// cached spec JSON, and the page the part belongs to.
struct FoldRecord {
    std::optional<bool> approved;
    QJsonObject json;
    qint64 page = 1;
};

// For these part statuses, the cached spec's "status" must match the part's, or the cached spec is
// treated as stale; any other status skips the check.
bool isCheckedFoldStatus(const QString& status) {
    return status == QLatin1String("auto") || status == QLatin1String("review") ||
           status == QLatin1String("blocked");
}

// Starts from the record's "design" map (empty when null; any non-object throws). It fills
// "material" from "material_kind", or "white" when both are absent, and fills "thickness_mm" from
// the record only when it is a number. "faces" is rebuilt from object entries only.
QJsonObject buildDesign(const QJsonObject& record, const QJsonArray& images) {
    QJsonObject design = mapOrNull(record.value(QStringLiteral("design")), QStringLiteral("design"));
    if (isAbsent(design.value(QStringLiteral("material")))) {
        const QJsonValue kind = record.value(QStringLiteral("material_kind"));
        design.insert(QStringLiteral("material"),
                      isAbsent(kind) ? QJsonValue(QStringLiteral("white")) : kind);
    }
    if (isAbsent(design.value(QStringLiteral("thickness_mm")))) {
        const QJsonValue thickness = record.value(QStringLiteral("thickness_mm"));
        if (thickness.isDouble())
            design.insert(QStringLiteral("thickness_mm"), thickness);
    }
    const QJsonObject rawFaces =
        mapOrNull(design.value(QStringLiteral("faces")), QStringLiteral("design.faces"));
    const bool imageModule =
        record.value(QStringLiteral("source_type")) == QJsonValue(QStringLiteral("image"));
    QJsonObject faces;
    for (auto it = rawFaces.constBegin(); it != rawFaces.constEnd(); ++it) {
        if (!it.value().isObject())
            continue;
        QJsonObject face = it.value().toObject();
        const QJsonValue source = face.value(QStringLiteral("source_image"));
        // On an image module, a face whose "source_image" is the number 0 takes the first image
        // path; images holds at most the first part's cached preview, so without one no face gets
        // a path.
        if (imageModule && source.isDouble() && source.toDouble() == 0 && !images.isEmpty())
            face.insert(QStringLiteral("image_path"), images.first());
        faces.insert(it.key(), face);
    }
    design.insert(QStringLiteral("faces"), faces);
    return design;
}

QJsonObject buildModule(QJsonObject record, const QString& root, ModuleFileCache& cache) {
    // Done first, so that every "image_path" in the result is one set here (by buildDesign) and
    // never one the server sent.
    stripKeyDeep(record, QStringLiteral("image_path"));

    const QJsonValue id = record.value(QStringLiteral("id"));
    const QJsonValue codeValue = record.value(QStringLiteral("code"));
    // A missing or blank code becomes "PM-" plus the id text, so id 17 gives "PM-17".
    const QString code =
        isAbsent(codeValue) || (codeValue.isString() && codeValue.toString().trimmed().isEmpty())
            ? QStringLiteral("PM-") + textOf(id)
            : textOf(codeValue);
    // The stamp goes into both the preview and fold base names below.
    const QString stamp = module_files::fileStamp(record.value(QStringLiteral("updated_at")));
    const QString folder = ModuleFileCache::moduleFolder(root, id);
    const QString moduleFoldStatus = textOf(record.value(QStringLiteral("fold_status")));
    // Modules with these statuses get no fold file lookup at all.
    const bool legacy =
        moduleFoldStatus == QLatin1String("legacy") || moduleFoldStatus == QLatin1String("parametric");

    const QJsonArray rawParts = listOrNull(record.value(QStringLiteral("parts")), QStringLiteral("parts"));
    QJsonArray parts;
    QList<int> positions;
    QList<FoldRecord> folds;
    // Non-object parts are dropped, while positions keeps each kept part's 1-based place in the
    // raw list. For raw parts [object, 5, object], parts has two entries with positions 1 and 3,
    // so pageOf still falls back to the right number.
    for (qsizetype i = 0; i < rawParts.size(); ++i) {
        if (!rawParts.at(i).isObject())
            continue;
        QJsonObject part = rawParts.at(i).toObject();
        // Local paths are ours to set.
        part.remove(QStringLiteral("preview_path"));
        part.remove(QStringLiteral("fold_path"));
        const int position = int(i) + 1;
        const QString key = module_files::partKey(part.value(QStringLiteral("index")), position);

        // Only the first kept part gets a preview; when its URL is set but the cache has no file
        // yet, preview_path is null.
        if (parts.isEmpty()) {
            const QJsonValue previewUrl = part.value(QStringLiteral("preview_url"));
            if (isNonEmptyText(previewUrl)) {
                const std::optional<QString> path = cache.cachedPreview(
                    folder, module_files::previewBaseName(key, stamp), previewUrl.toString());
                part.insert(QStringLiteral("preview_path"),
                            path ? QJsonValue(*path) : QJsonValue(QJsonValue::Null));
            }
        }

        const QJsonValue foldUrl = part.value(QStringLiteral("fold_url"));
        if (!legacy && isNonEmptyText(foldUrl)) {
            const auto cached = cache.cachedFold(
                folder, module_files::foldBaseName(key, stamp, part.value(QStringLiteral("fold_hash"))),
                foldUrl.toString());
            if (cached) {
                const QJsonValue partStatus = part.value(QStringLiteral("fold_status"));
                // Example: the part says "review" but the cached spec says "auto", so the file
                // belongs to an older check and is ignored; the part then gets no fold_path.
                const bool stale =
                    partStatus.isString() && isCheckedFoldStatus(partStatus.toString()) &&
                    partStatus.toString() != textOf(cached->json.value(QStringLiteral("status")));
                if (!stale) {
                    part.insert(QStringLiteral("fold_path"), cached->path);
                    const QJsonValue approved = part.value(QStringLiteral("fold_approved"));
                    folds.append(
                        FoldRecord{approved.isBool() ? std::optional<bool>(approved.toBool()) : std::nullopt,
                                   cached->json, pageOf(part, position)});
                }
            }
        }
        parts.append(part);
        positions.append(position);
    }

    // The assembly page, and how many assembled dieline parts the module has.
    std::optional<qint64> assemblyPage;
    int assemblyParts = 0;
    // Counts assembly dielines and takes the page of the first one.
    for (qsizetype k = 0; k < parts.size(); ++k) {
        const QJsonObject part = parts.at(k).toObject();
        if (!isAssemblyDieline(part))
            continue;
        if (!assemblyPage)
            assemblyPage = pageOf(part, positions.at(k));
        ++assemblyParts;
    }
    const FoldRecord* chosen = nullptr;
    // With zero or one assembly part, the spec must be on the assembly page: an assembly part on
    // page 2 with folds on pages 1 and 2 picks page 2, and no assembly part picks none. With two
    // or more, the first fold in part order is used. folds is not changed after this, so the
    // pointer stays valid.
    if (assemblyParts < 2) {
        if (assemblyPage) {
            const auto it = std::find_if(folds.cbegin(), folds.cend(),
                                         [&](const FoldRecord& f) { return f.page == *assemblyPage; });
            if (it != folds.cend())
                chosen = &*it;
        }
    } else if (!folds.isEmpty()) {
        chosen = &folds.first();
    }

    // At most one image: the first part's preview path, and only when it was found in the cache (a
    // string rather than null).
    QJsonArray images;
    if (!parts.isEmpty()) {
        const QJsonValue preview = parts.first().toObject().value(QStringLiteral("preview_path"));
        if (preview.isString())
            images.append(preview);
    }

    // The module starts as the stripped record, so keys not set below pass through unchanged, and
    // each insert below overwrites the record's value.
    QJsonObject module = record;
    module.insert(QStringLiteral("server"), true);
    module.insert(QStringLiteral("code"), code);
    const QJsonValue name = record.value(QStringLiteral("name"));
    // A missing name falls back to the derived code.
    module.insert(QStringLiteral("name"), isAbsent(name) ? code : textOf(name));
    const QJsonValue category = record.value(QStringLiteral("category"));
    module.insert(QStringLiteral("category"), textOf(category));
    const QJsonValue structure = record.value(QStringLiteral("structure"));
    module.insert(QStringLiteral("structure"),
                  isAbsent(structure) ? QStringLiteral("other") : textOf(structure));
    module.insert(QStringLiteral("description"), ServerModuleLibrary::describe(record));
    module.insert(QStringLiteral("design"), buildDesign(record, images));
    module.insert(QStringLiteral("images"), images);
    module.insert(QStringLiteral("parts"), parts);
    if (chosen) {
        module.insert(QStringLiteral("fold_spec"), chosen->json);
        module.insert(QStringLiteral("fold_spec_page"), chosen->page);
        if (chosen->approved)
            module.insert(QStringLiteral("fold_spec_approved"), *chosen->approved);
    }
    const QJsonValue sourceUrl = record.value(QStringLiteral("source_url"));
    // Api::resolve leaves http and https addresses as they are and puts other paths under the API
    // base; a non-string value becomes null.
    module.insert(QStringLiteral("source_url"), sourceUrl.isString()
                                                    ? QJsonValue(Api::resolve(sourceUrl.toString()))
                                                    : QJsonValue(QJsonValue::Null));
    return module;
}

const QString kApostrophes = QStringLiteral("\u2018\u2019\u02BB\u02BC\u0060");

// Each character listed in kApostrophes becomes an ASCII apostrophe, so a query typed with any of
// these forms finds the same modules.
QString foldApostrophes(QString text) {
    for (const QChar c : kApostrophes)
        text.replace(c, QLatin1Char('\''));
    return text;
}

} // namespace

// what() carries the user's message followed by the detail in parentheses; message() gives the
// user's text alone and detail() gives the field name.
CatalogFormatError::CatalogFormatError(const QString& detail)
    : std::runtime_error(
          (ServerModuleLibrary::catalogErrorMessage + QStringLiteral(" (") + detail + QLatin1Char(')'))
              .toStdString()),
      message_(ServerModuleLibrary::catalogErrorMessage), detail_(detail) {}

// ---- loading ---------------------------------------------------------------------------------

QCoro::Task<ServerModuleCatalog> ServerModuleLibrary::loadCatalog(std::optional<CatalogQuery> query) {
    Api& api = Api::instance();
    // Without a query, the whole list is fetched.
    if (!query) {
        RequestOptions options;
        options.query = {{QStringLiteral("purpose"), QStringLiteral("order")}};
        // Both requests are under way before either answer is awaited.
        QCoro::Task<QJsonValue> modulesTask =
            api.request(QStringLiteral("GET"), QStringLiteral("/v1/packaging-modules"), options);
        QCoro::Task<QJsonValue> categoriesTask =
            api.request(QStringLiteral("GET"), QStringLiteral("/v1/packaging-categories"));
        // Both requests are already running, so awaiting the modules first does not delay the
        // categories.
        const QJsonValue modules = co_await std::move(modulesTask);
        const QJsonValue categories = co_await std::move(categoriesTask);
        // Api::request unwraps a "data" member, so both answers must be arrays at this point.
        if (!modules.isArray() || !categories.isArray())
            throw ApiException(catalogErrorCode, catalogErrorMessage);
        // Stored before build runs, so the raw lists are kept even when build throws
        // CatalogFormatError.
        lastLists().insert(kWholeKey, {modules.toArray(), categories.toArray()});
        co_return build(modules.toArray(), categories.toArray());
    }

    // The page size always comes from pageSize.
    QueryParams params{{QStringLiteral("purpose"), QStringLiteral("order")},
                       {QStringLiteral("page"), query->page},
                       {QStringLiteral("per_page"), pageSize}};
    const QString search = query->search.trimmed();
    // Search is sent only when it is non-blank after trimming, and the category only when it is
    // set and non-empty.
    if (!search.isEmpty())
        params.append({QStringLiteral("search"), search});
    if (query->categoryId && !query->categoryId->isEmpty())
        params.append({QStringLiteral("category_id"), *query->categoryId});

    // requestEnvelope keeps the whole body, so both "data" and "meta" can be read from it.
    QCoro::Task<QJsonObject> pageTask = api.requestEnvelope(QStringLiteral("/v1/packaging-modules"), params);
    QCoro::Task<QJsonValue> categoriesTask =
        api.request(QStringLiteral("GET"), QStringLiteral("/v1/packaging-categories"));
    const QJsonObject envelope = co_await std::move(pageTask);
    const QJsonValue categories = co_await std::move(categoriesTask);
    const QJsonValue data = envelope.value(QStringLiteral("data"));
    if (!data.isArray() || !categories.isArray())
        throw ApiException(catalogErrorCode, catalogErrorMessage);
    const QJsonValue metaValue = envelope.value(QStringLiteral("meta"));
    // A non-object meta becomes empty; paged then finds no total and returns the catalogue
    // unchanged.
    const QJsonObject meta = metaValue.isObject() ? metaValue.toObject() : QJsonObject();
    lastLists().insert(kPageKey, {data.toArray(), categories.toArray()});
    lastMeta().insert(kPageKey, meta);
    co_return paged(build(data.toArray(), categories.toArray()), meta);
}

// Returns none when no list of this kind has been loaded since the start or since
// resetProcessState. build runs again against the cache, so files that arrived since the load are
// picked up. No request is made and nothing is awaited.
QCoro::Task<std::optional<ServerModuleCatalog>> ServerModuleLibrary::reloadCached(bool paged) {
    const QString key = paged ? kPageKey : kWholeKey;
    const auto it = lastLists().constFind(key);
    if (it == lastLists().constEnd())
        co_return std::nullopt;
    const QPair<QJsonArray, QJsonArray> lists = *it;
    ServerModuleCatalog catalog = build(lists.first, lists.second);
    if (paged)
        catalog = ServerModuleLibrary::paged(catalog, lastMeta().value(kPageKey));
    co_return catalog;
}

ModuleFilesVersion& ServerModuleLibrary::filesVersion() {
    return ModuleFileCache::instance().version();
}

ModuleFilesProgress& ServerModuleLibrary::filesProgress() {
    return ModuleFileCache::instance().progress();
}

void ServerModuleLibrary::resetProcessState() {
    // After this, reloadCached returns none for both kinds until the next loadCatalog.
    lastLists().clear();
    lastMeta().clear();
    ModuleFileCache::instance().reset();
}

// ---- building --------------------------------------------------------------------------------

ServerModuleCatalog ServerModuleLibrary::build(const QJsonArray& modules, const QJsonArray& categories) {
    ServerModuleCatalog catalog;

    // Non-object categories are skipped; "sort_order" must be a number or absent (counted as 0),
    // and any other kind throws.
    QList<QPair<double, QJsonObject>> sorted;
    for (const QJsonValue& value : categories) {
        if (!value.isObject())
            continue;
        const QJsonObject category = value.toObject();
        const QJsonValue order = category.value(QStringLiteral("sort_order"));
        if (!order.isDouble() && !isAbsent(order))
            throw CatalogFormatError(QStringLiteral("sort_order"));
        sorted.append({order.isDouble() ? order.toDouble() : 0.0, category});
    }
    // A stable sort keeps server order for equal keys: orders [2, absent, 1, absent] give both
    // absent entries first in server order, then 1, then 2.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& entry : std::as_const(sorted))
        catalog.categories.append(entry.second);

    const QString root = ModuleFileCache::root();
    ModuleFileCache& cache = ModuleFileCache::instance();
    for (const QJsonValue& value : modules) {
        if (!value.isObject())
            continue;
        const QJsonObject record = value.toObject();
        // Only an explicit false skips a module; a missing "is_active" or any other value keeps
        // it.
        if (record.value(QStringLiteral("is_active")) == QJsonValue(false))
            continue;
        // A present, non-null "archived_at" of any kind skips the module.
        if (record.contains(QStringLiteral("archived_at")) &&
            !record.value(QStringLiteral("archived_at")).isNull())
            continue;
        catalog.modules.append(buildModule(record, root, cache));
    }
    // Called once, after every module has been built.
    cache.drain();
    return catalog;
}

ServerModuleCatalog ServerModuleLibrary::paged(const ServerModuleCatalog& catalog, const QJsonObject& meta) {
    // Without a total readable as an integer, the catalogue is returned unchanged, counts
    // included.
    const std::optional<qint64> total = lenientInt(meta.value(QStringLiteral("total")));
    if (!total)
        return catalog;
    ServerModuleCatalog result = catalog;
    // Counts come from this meta only; entries that do not read as integers are dropped.
    result.categoryCounts.clear();
    const QJsonValue counts = meta.value(QStringLiteral("category_counts"));
    if (counts.isObject()) {
        const QJsonObject map = counts.toObject();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            if (const std::optional<qint64> n = lenientInt(it.value()))
                result.categoryCounts.insert(it.key(), *n);
        }
    }
    result.total = total;
    // Defaults: one page, and totalAll equal to total. Meta {"total": "57", "total_pages": 3}
    // gives 57, 3 and 57.
    result.totalPages = lenientInt(meta.value(QStringLiteral("total_pages"))).value_or(1);
    result.totalAll = lenientInt(meta.value(QStringLiteral("total_all"))).value_or(*total);
    return result;
}

// Joins up to three pieces with a middle dot: the trimmed description when non-empty, then the
// localized material line and thickness line when those values are present. A blank description
// with material "kraft" gives only the material line, and a record with none of the three gives
// empty text.
QString ServerModuleLibrary::describe(const QJsonObject& record) {
    QStringList pieces;
    const QJsonValue description = record.value(QStringLiteral("description"));
    if (!isAbsent(description)) {
        const QString text = textOf(description).trimmed();
        if (!text.isEmpty())
            pieces.append(text);
    }
    const QJsonValue material = record.value(QStringLiteral("material"));
    if (!isAbsent(material))
        pieces.append(
            l10n::tr(QStringLiteral("o.cat.descMaterial"), {{QStringLiteral("v"), textOf(material)}}));
    const QJsonValue thickness = record.value(QStringLiteral("thickness_mm"));
    if (!isAbsent(thickness))
        pieces.append(
            l10n::tr(QStringLiteral("o.cat.descThickness"), {{QStringLiteral("v"), textOf(thickness)}}));
    return pieces.join(QStringLiteral(" \u00B7 "));
}

// ---- module helpers --------------------------------------------------------------------------

QString catalogModuleName(const QJsonObject& module, const QString& lang) {
    // Tries the language, then "uz", then "en" in "names", taking the first non-blank string,
    // untrimmed. After that it falls back to the first present "name" or "code" as text, and
    // returns empty text when neither is present.
    const QJsonValue names = module.value(QStringLiteral("names"));
    if (names.isObject()) {
        const QJsonObject map = names.toObject();
        for (const QString& key : {lang, QStringLiteral("uz"), QStringLiteral("en")}) {
            const QJsonValue v = map.value(key);
            if (v.isString() && !v.toString().trimmed().isEmpty())
                return v.toString();
        }
    }
    for (const QString& key : {QStringLiteral("name"), QStringLiteral("code")}) {
        const QJsonValue v = module.value(key);
        if (!isAbsent(v))
            return textOf(v);
    }
    return {};
}

QString catalogCategoryName(const QJsonObject& category, const QString& lang) {
    // The first present value wins even when it is an empty string; "slug" is used only when all
    // three names are absent.
    for (const QString& key : {QStringLiteral("name_") + lang, QStringLiteral("name_uz"),
                               QStringLiteral("name_en"), QStringLiteral("slug")}) {
        const QJsonValue v = category.value(key);
        if (!isAbsent(v))
            return textOf(v);
    }
    return {};
}

bool moduleFoldApproved(const QJsonObject& module) {
    // Reads only the module's own "fold_status", and only the exact string "approved" counts.
    return module.value(QStringLiteral("fold_status")) == QJsonValue(QStringLiteral("approved"));
}

QJsonObject catalogModuleSnapshot(const QJsonObject& module) {
    static const QStringList keys{QStringLiteral("id"),
                                  QStringLiteral("code"),
                                  QStringLiteral("name"),
                                  QStringLiteral("names"),
                                  QStringLiteral("category_id"),
                                  QStringLiteral("category_info"),
                                  QStringLiteral("updated_at"),
                                  QStringLiteral("structure"),
                                  QStringLiteral("width_mm"),
                                  QStringLiteral("height_mm"),
                                  QStringLiteral("depth_mm"),
                                  QStringLiteral("thickness_mm"),
                                  QStringLiteral("material_kind"),
                                  QStringLiteral("source_type"),
                                  QStringLiteral("editor_document"),
                                  QStringLiteral("render_document"),
                                  QStringLiteral("geometry_fingerprint"),
                                  QStringLiteral("design"),
                                  QStringLiteral("parts"),
                                  QStringLiteral("fold_status"),
                                  QStringLiteral("fold_mode"),
                                  QStringLiteral("fold_spec"),
                                  QStringLiteral("fold_spec_approved"),
                                  QStringLiteral("fold_spec_page"),
                                  QStringLiteral("fold_overrides"),
                                  QStringLiteral("model_ref"),
                                  QStringLiteral("outside_dims"),
                                  QStringLiteral("inside_dims"),
                                  QStringLiteral("publication")};
    // JSON values are copied on write, so nothing of the answer is shared with the module map.
    QJsonObject snapshot;
    // Missing keys become null, so every snapshot has all the listed keys.
    for (const QString& key : keys) {
        const QJsonValue v = module.value(key);
        snapshot.insert(key, v.isUndefined() ? QJsonValue(QJsonValue::Null) : v);
    }
    return snapshot;
}

// Code, name and each present value in "names", joined with spaces, lowercased and with
// apostrophes folded the same way as catalogSearchQuery.
QString catalogModuleSearchText(const QJsonObject& module) {
    QStringList pieces;
    for (const QString& key : {QStringLiteral("code"), QStringLiteral("name")}) {
        const QJsonValue v = module.value(key);
        if (!isAbsent(v))
            pieces.append(textOf(v));
    }
    const QJsonValue names = module.value(QStringLiteral("names"));
    if (names.isObject()) {
        const QJsonObject map = names.toObject();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            if (!isAbsent(it.value()))
                pieces.append(textOf(it.value()));
        }
    }
    return foldApostrophes(pieces.join(QLatin1Char(' ')).toLower());
}

QString catalogSearchQuery(const QString& query) {
    return foldApostrophes(query.toLower().trimmed());
}

bool catalogModuleMatches(const QJsonObject& module, const QString& query) {
    const QString folded = catalogSearchQuery(query);
    // A blank query, after trimming, matches every module; otherwise it is a plain substring test.
    return folded.isEmpty() || catalogModuleSearchText(module).contains(folded);
}
