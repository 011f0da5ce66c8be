/*
 * Shows the module catalogue as a grid of cards with category chips, a search field, a pager and a
 * side or full-width detail panel for the chosen module. load() asks the server either for one
 * filtered page or, when silent, for a cached reload; apply() copies the answer into the screen's
 * fields, and fallback() restores an offline copy when a full load fails. When an answer carries a
 * total, the server pages and filters (paged_); otherwise every module is held and search,
 * category and paging are worked out locally by filteredLocal() and pageItems(). Every change ends
 * in refresh(), which rebuilds chips, banner, grid, pager and detail from the fields alone.
 * Selecting a card fetches its published revision, and the selection_ counter lets only the newest
 * selection keep its answer.
 */
#include "measurement/ui/module_catalog_screen.h"

#include "core/api.h"
#include "core/json_read.h"
#include "l10n/l10n.h"
#include "measurement/catalog_cache.h"
#include "measurement/measurement_api.h"
#include "measurement/page_window.h"
#include "measurement/ui/flow_box.h"
#include "measurement/ui/measurement_words.h"
#include "measurement/ui/module_cards.h"
#include "ui/theme.h"
#include "ui/thin_progress.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

using measurement::ModuleRevision;

namespace {

// One card of the grid.
class CatalogCard : public QWidget {
public:
    // Lays the card out top to bottom: the picture with its badges, then code, name and sizes. The
    // fixed 250 px height keeps every row of the grid the same height whatever the name length.
    CatalogCard(const QJsonObject& module, bool selected, std::function<void()> onTap)
        : selected_(selected), onTap_(std::move(onTap)) {
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(250);
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(8, 8, 8, 10);
        col->setSpacing(4);
        auto* picture = new QWidget;
        auto* grid = new QGridLayout(picture);
        grid->setContentsMargins(0, 0, 0, 0);
        auto* thumb = new ModuleThumb(module, true, 420);
        thumb->setMinimumHeight(140);
        // The thumb spans both rows and both columns, so the badges placed in cells (0,0) and
        // (0,1) sit on top of it in its top-left and top-right corners.
        grid->addWidget(thumb, 0, 0, 2, 2);
        grid->addWidget(makePublicationBadge(module), 0, 0, Qt::AlignLeft | Qt::AlignTop);
        // makeDimensionBadge answers null when the publication names no dimension mode, and then
        // the top-right corner stays empty.
        if (Badge* dim = makeDimensionBadge(module))
            grid->addWidget(dim, 0, 1, Qt::AlignRight | Qt::AlignTop);
        // Stretch 1 gives the picture all the height the three text lines leave over.
        col->addWidget(picture, 1);
        col->addWidget(VP::plainLabel(mwords::idText(module.value(QLatin1String("code"))), 10,
                                      QFont::ExtraBold, mwords::muted));
        auto* name =
            VP::plainLabel(mwords::idText(module.value(QLatin1String("name"))), 12, QFont::Bold, VP::text);
        name->setWordWrap(true);
        // Caps the name at two lines plus 2 px: with a line spacing of 16 px the limit is 34 px,
        // so a longer wrapped name is cut after its second line.
        name->setMaximumHeight(QFontMetrics(name->font()).lineSpacing() * 2 + 2);
        col->addWidget(name);
        col->addWidget(VP::plainLabel(moduleSizes(module), 10, QFont::Normal, mwords::grey));
    }

protected:
    // Draws the card's frame itself: a white rounded box, outlined in the primary colour with a
    // 1.5 px pen when selected, otherwise grey at 1 px.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal w = selected_ ? 1.5 : 1.0;
        p.setPen(QPen(selected_ ? VP::primary : QColor(0xE5, 0xE8, 0xEE), w));
        p.setBrush(Qt::white);
        // Insets the box by half the pen width so the whole stroke stays inside the widget; at 1.5
        // px that is 0.75 px on every side.
        p.drawRoundedRect(QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2), 12, 12);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Fires only for a left-button release that ends inside the card, so pressing and then
        // dragging off cancels the tap; an empty onTap_ is ignored.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_)
            onTap_();
    }

private:
    bool selected_;
    std::function<void()> onTap_;
};

} // namespace

// Builds two parts side by side, the grid part (header, chips, progress, banner, grid, pager) and
// the detail part (back button and detail host), then shows the empty state and starts the first
// full load. api_ serves only the revision fetch in select().
ModuleCatalogScreen::ModuleCatalogScreen(ModuleAction onOpenInSinash, ModuleAction onSelectForOrder,
                                         QWidget* parent)
    : QWidget(parent), onOpenInSinash_(std::move(onOpenInSinash)),
      onSelectForOrder_(std::move(onSelectForOrder)),
      api_(std::make_shared<measurement::HttpMeasurementApi>(Api::instance())) {
    setObjectName(QStringLiteral("module-catalog-screen"));
    // Single-shot debounce: onSearch restarts this timer on each edit, so only the last edit
    // within searchDelay leads to a fetch.
    searchTimer_.setSingleShot(true);
    searchTimer_.setInterval(searchDelay);
    connect(&searchTimer_, &QTimer::timeout, this, [this] { load(false); });

    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(16, 16, 16, 16);
    root->setSpacing(16);

    gridPart_ = new QWidget(this);
    auto* col = new QVBoxLayout(gridPart_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    col->addWidget(buildHeader());
    // The chips row scrolls sideways only; its fixed 48 px height keeps the grid from moving when
    // chips change.
    auto* chipsScroll = new QScrollArea;
    chipsScroll->setObjectName(QStringLiteral("catalog-categories"));
    chipsScroll->setWidgetResizable(true);
    chipsScroll->setFrameShape(QFrame::NoFrame);
    chipsScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipsScroll->setFixedHeight(48);
    chipsHost_ = new QWidget;
    auto* chips = new QHBoxLayout(chipsHost_);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(6);
    chipsScroll->setWidget(chipsHost_);
    col->addWidget(chipsScroll);
    // Stays hidden until refresh() sees loading_ set.
    progress_ = new ThinProgress(false);
    col->addWidget(progress_);
    col->addWidget(new CatalogFilesProgress(0));
    // bannerHost_ stays empty unless refresh() finds an error to show.
    bannerHost_ = new QWidget;
    auto* banner = new QVBoxLayout(bannerHost_);
    banner->setContentsMargins(0, 0, 0, 0);
    col->addWidget(bannerHost_);
    gridScroll_ = new QScrollArea;
    gridScroll_->setWidgetResizable(true);
    gridScroll_->setFrameShape(QFrame::NoFrame);
    gridScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    col->addWidget(gridScroll_, 1);
    pagerHost_ = new QWidget;
    pagerHost_->setObjectName(QStringLiteral("catalog-pager"));
    pagerHost_->setFixedHeight(48);
    auto* pager = new QHBoxLayout(pagerHost_);
    pager->setContentsMargins(0, 0, 0, 0);
    col->addWidget(pagerHost_);
    // The grid part takes all spare width; the detail part gets a fixed width from refresh().
    root->addWidget(gridPart_, 1);

    detailPart_ = new QWidget(this);
    auto* detailCol = new QVBoxLayout(detailPart_);
    detailCol->setContentsMargins(0, 0, 0, 0);
    backButton_ = new QPushButton(QStringLiteral("← ") + mwords::text("mk.backToList"));
    backButton_->setObjectName(QStringLiteral("catalog-back"));
    // The back button is the only way out of the detail on narrow widths, where refresh() hides
    // the grid while a module is selected.
    connect(backButton_, &QPushButton::clicked, this, &ModuleCatalogScreen::clearSelection);
    detailCol->addWidget(backButton_, 0, Qt::AlignLeft);
    auto* detailHost = new QWidget;
    detailLayout_ = new QVBoxLayout(detailHost);
    detailLayout_->setContentsMargins(0, 0, 0, 0);
    detailCol->addWidget(detailHost, 1);
    root->addWidget(detailPart_);

    // A new version of module files triggers a silent reload, which updates the cards without the
    // progress bar and without clearing the current error.
    connect(&ServerModuleLibrary::filesVersion(), &ModuleFilesVersion::changed, this, [this] { load(true); });
    // refresh() runs before the load so the visibility and empty state are set up before any
    // answer arrives.
    refresh();
    load(false);
}

ModuleCatalogScreen::~ModuleCatalogScreen() {
    searchTimer_.stop();
}

// Builds the row of icon, title and subtitle, search field and refresh button; it must run before
// refresh(), which enables refresh_.
QWidget* ModuleCatalogScreen::buildHeader() {
    auto* head = new QWidget;
    auto* row = new QHBoxLayout(head);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(VP::plainLabel(QStringLiteral("▦"), 22, QFont::Bold, VP::primary));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(VP::plainLabel(mwords::text("mk.title"), 18, QFont::Bold, VP::text));
    auto* subtitle = VP::plainLabel(mwords::text("mk.subtitle"), 12, QFont::Normal, mwords::muted);
    titles->addWidget(subtitle);
    row->addLayout(titles, 1);
    searchField_ = new QLineEdit;
    searchField_->setObjectName(QStringLiteral("catalog-search"));
    searchField_->setPlaceholderText(mwords::text("sin.searchHint"));
    searchField_->setFixedWidth(260);
    searchField_->setStyleSheet(QStringLiteral("QLineEdit { padding: 7px 10px; }"));
    // textEdited is not emitted by setText, so onSearch writing the field back does not call
    // itself again.
    connect(searchField_, &QLineEdit::textEdited, this, &ModuleCatalogScreen::onSearch);
    row->addWidget(searchField_);
    refresh_ = new QPushButton(QStringLiteral("⟳"));
    refresh_->setObjectName(QStringLiteral("catalog-refresh"));
    refresh_->setToolTip(mwords::text("sin.refresh"));
    refresh_->setStyleSheet(QStringLiteral("QPushButton { padding: 6px 12px; }"));
    connect(refresh_, &QPushButton::clicked, this, [this] { load(false); });
    row->addWidget(refresh_);
    return head;
}

// ---- Loading ----

QCoro::Task<> ModuleCatalogScreen::load(bool silent) {
    // Only one load runs at a time. A request made meanwhile is remembered as pending and replayed
    // when the running load ends, a full one taking priority over a silent one.
    if (busy_) {
        if (silent)
            pendingSilent_ = true;
        else
            pendingFull_ = true;
        co_return;
    }
    // The screen may be destroyed while the coroutine waits; self becomes null then and is checked
    // after the await.
    const QPointer<ModuleCatalogScreen> self(this);
    busy_ = true;
    // A silent load keeps the current error and shows no progress; only a full load clears the
    // error and disables the refresh button.
    if (!silent) {
        error_.reset();
        loading_ = true;
        refresh();
    }
    // Taken before the await from the filters in force when the request was made, so edits during
    // the wait do not change where the answer is saved.
    const bool filtered = !search_.trimmed().isEmpty() || !category_.isEmpty();
    std::optional<ServerModuleCatalog> answer;
    std::optional<QString> failure;
    try {
        // Silent: a reload of the cached catalogue. Full: a request for page_ with pageSize items
        // and the current search and category; an empty category sends no category id.
        if (silent) {
            answer = co_await ServerModuleLibrary::reloadCached(true);
        } else {
            CatalogQuery query;
            query.page = page_;
            query.perPage = pageSize;
            query.search = search_;
            if (!category_.isEmpty())
                query.categoryId = category_;
            answer = co_await ServerModuleLibrary::loadCatalog(query);
        }
    } catch (const ApiException& e) {
        // A 401 leaves both answer and failure empty, so the screen keeps its data and shows no
        // banner for it.
        if (e.status() != 401)
            failure = e.message();
    } catch (const CatalogFormatError& e) {
        failure = e.message();
    } catch (...) {
        // Any other exception counts as being offline.
        failure = mwords::text("api.offline");
    }
    if (!self)
        co_return;
    // A failed silent load changes nothing; only a failed full load goes to fallback().
    if (answer) {
        apply(*answer);
        // A filtered answer is not the catalogue: it must not become the offline copy.
        if (!silent && !filtered)
            CatalogCache::save(*answer);
    } else if (failure && !silent) {
        fallback(*failure);
    }
    // The flags are cleared before the replay below, because a load started while busy_ is set
    // would only be queued again.
    busy_ = false;
    if (!silent)
        loading_ = false;
    refresh();
    // pendingFull_ wins and clears both flags: a silent and a full request queued during one run
    // give a single full load. apply() may also set pendingFull_ when the page fell off the end.
    if (pendingFull_) {
        pendingFull_ = false;
        pendingSilent_ = false;
        load(false);
    } else if (pendingSilent_) {
        pendingSilent_ = false;
        load(true);
    }
}

// Replaces modules and categories with the answer and clears the stale time, since the data is
// fresh. A present total switches to server paging and takes over the counts; without one the old
// page totals stay but local counting is used.
void ModuleCatalogScreen::apply(const ServerModuleCatalog& catalog) {
    modules_ = catalog.modules;
    categories_ = catalog.categories;
    staleTime_.reset();
    paged_ = catalog.total.has_value();
    if (paged_) {
        total_ = *catalog.total;
        // The page count is at least 1, and totalAll_ falls back to total_ when the server sends
        // no overall count.
        pageCount_ = static_cast<int>(std::max<qint64>(1, catalog.totalPages.value_or(1)));
        totalAll_ = catalog.totalAll.value_or(total_);
        categoryCounts_ = catalog.categoryCounts;
        // Clamps a page that no longer exists: page_ 5 with 3 pages becomes 3 and queues a full
        // load, which load() runs once this one ends.
        if (pageCount_ < page_) {
            page_ = pageCount_;
            pendingFull_ = true;
        }
    }
    // A chosen category that the new list no longer holds is dropped, showing all categories
    // again.
    if (!category_.isEmpty() &&
        std::none_of(categories_.begin(), categories_.end(), [this](const QJsonObject& c) {
            return mwords::idText(c.value(QLatin1String("id"))) == category_;
        })) {
        category_.clear();
    }
    // Looks the selected module up again by id in the new list; if it is gone the selection
    // becomes empty and the detail closes. Bumping the counter makes select() drop any revision
    // answer still on its way.
    if (selected_) {
        const QString id = mwords::idText(selected_->value(QLatin1String("id")));
        std::optional<QJsonObject> same;
        for (const QJsonObject& m : modules_) {
            if (mwords::idText(m.value(QLatin1String("id"))) == id) {
                same = m;
                break;
            }
        }
        selected_ = same;
        ++selection_;
    }
}

// Keeps what is shown when a full load fails. The offline copy is read only when nothing is in
// memory; it switches to local paging and takes the copy's save time as the stale time.
void ModuleCatalogScreen::fallback(const QString& message) {
    std::optional<std::pair<QDateTime, ServerModuleCatalog>> copy;
    if (modules_.isEmpty())
        copy = CatalogCache::load();
    error_ = message;
    if (copy) {
        paged_ = false;
        modules_ = copy->second.modules;
        categories_ = copy->second.categories;
        staleTime_ = copy->first;
    } else if (!modules_.isEmpty() && !staleTime_) {
        staleTime_ = QDateTime::currentDateTime();
    }
}

// Any new search starts again at page 1. In server mode the fetch waits for the debounce timer; in
// local mode refresh() alone refilters through filteredLocal().
void ModuleCatalogScreen::onSearch(const QString& text) {
    search_ = text;
    page_ = 1;
    // Keeps the field in step when the text comes from elsewhere than the field.
    if (searchField_->text() != text)
        searchField_->setText(text);
    searchTimer_.stop();
    if (paged_)
        searchTimer_.start();
    refresh();
}

// Choosing the current category again does nothing. A new one resets to page 1 and fetches in
// server mode; locally the rebuild filters the held list.
void ModuleCatalogScreen::setCategory(const QString& id) {
    if (id == category_)
        return;
    category_ = id;
    page_ = 1;
    refresh();
    if (paged_)
        load(false);
}

// Clamps the request into 1..pageCount(): asking for page 0 gives 1. A page equal to the current
// one does nothing.
void ModuleCatalogScreen::goPage(int page) {
    const int target = std::clamp(page, 1, pageCount());
    if (target == page_)
        return;
    page_ = target;
    refresh();
    if (paged_)
        load(false);
}

// ---- Derived values ----

QList<QJsonObject> ModuleCatalogScreen::filteredLocal() const {
    const QString query = search_.toLower().trimmed();
    QList<QJsonObject> out;
    for (const QJsonObject& m : modules_) {
        if (!category_.isEmpty() && mwords::idText(m.value(QLatin1String("category_id"))) != category_)
            continue;
        if (!query.isEmpty() && !(mwords::idText(m.value(QLatin1String("name"))) + QLatin1Char(' ') +
                                  mwords::idText(m.value(QLatin1String("code"))))
                                     .toLower()
                                     .contains(query))
            continue;
        out.append(m);
    }
    return out;
}

// Local mode rounds up: at 12 a page, 25 matches give 3 pages, and no matches still give 1 page so
// the pager never reaches 0.
int ModuleCatalogScreen::pageCount() const {
    if (paged_)
        return pageCount_;
    const int n = static_cast<int>(filteredLocal().size());
    return std::max(1, (n + pageSize - 1) / pageSize);
}

// Server mode uses the total for the current filters; local mode counts the matches.
int ModuleCatalogScreen::shownTotal() const {
    return paged_ ? static_cast<int>(total_) : static_cast<int>(filteredLocal().size());
}

// In server mode modules_ already holds just the current page. Locally the page is cut from the
// matches, and a start past the end yields an empty list.
QList<QJsonObject> ModuleCatalogScreen::pageItems() const {
    if (paged_)
        return modules_;
    const QList<QJsonObject> all = filteredLocal();
    const qsizetype from = std::min<qsizetype>((page_ - 1) * pageSize, all.size());
    return all.mid(from, pageSize);
}

// Server counts come from the answer, with 0 for an id it does not list. Local counts use all held
// modules and ignore the search text, so a chip keeps its number while typing.
int ModuleCatalogScreen::categoryCount(const QString& id) const {
    if (paged_)
        return static_cast<int>(categoryCounts_.value(id, 0));
    return static_cast<int>(std::count_if(modules_.begin(), modules_.end(), [&id](const QJsonObject& m) {
        return mwords::idText(m.value(QLatin1String("category_id"))) == id;
    }));
}

// Subtracts the 16 px margins on both sides, and when the detail sits beside the grid also its 400
// px width and 16 px spacing: a 1400 px screen with a selection leaves 952 px.
int ModuleCatalogScreen::gridWidth() const {
    const int inner = width() - 32;
    return selected_ && width() >= 1100 ? inner - 400 - 16 : inner;
}

// One column per 300 px, from 1 to 6: 952 px gives 3 columns.
int ModuleCatalogScreen::gridColumns() const {
    return std::clamp(gridWidth() / 300, 1, 6);
}

// ---- Selection ----

QCoro::Task<> ModuleCatalogScreen::select(const QJsonObject& module) {
    const QPointer<ModuleCatalogScreen> self(this);
    selected_ = module;
    // The token taken here is compared after the await; any later select, clearSelection or apply
    // moves selection_ on and makes this answer be dropped.
    const int token = ++selection_;
    revision_.reset();
    revisionError_.reset();
    const QJsonObject publication = asMap(module.value(QLatin1String("publication")));
    const auto revisionId = measurement::asInt(publication.value(QLatin1String("published_revision_id")));
    const auto moduleId = measurement::asInt(module.value(QLatin1String("id")));
    if (!revisionId || !moduleId) {
        refresh();
        co_return;
    }
    revisionLoading_ = true;
    refresh();
    // A local copy of the pointer keeps the API object alive through the await even if the screen
    // goes away.
    const std::shared_ptr<measurement::MeasurementApi> api = api_;
    std::optional<ModuleRevision> answer;
    std::optional<QString> failure;
    try {
        answer = co_await api->revision(*moduleId, *revisionId);
    } catch (const ApiException& e) {
        failure = e.message();
    } catch (...) {
        failure = mwords::text("api.offline");
    }
    if (!self)
        co_return;
    // Only the newest selection stores its revision or error; revisionLoading_ is cleared in
    // either case.
    if (selection_ == token) {
        if (answer)
            revision_ = std::move(answer);
        else
            revisionError_ = failure;
    }
    revisionLoading_ = false;
    refresh();
}

// Bumping the counter makes a revision fetch still in flight drop its answer.
void ModuleCatalogScreen::clearSelection() {
    selected_.reset();
    ++selection_;
    refresh();
}

// ---- Views ----

void ModuleCatalogScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    refresh();
}

// Rebuilds the whole screen from its fields. At 1100 px and wider the grid and a 400 px detail sit
// side by side; narrower, a selection hides the grid and the detail takes the full inner width,
// with the back button shown.
void ModuleCatalogScreen::refresh() {
    const bool wide = width() >= 1100;
    gridPart_->setVisible(wide || !selected_);
    detailPart_->setVisible(selected_.has_value());
    // max(0, …) keeps the width from going negative before the widget has its real size.
    detailPart_->setFixedWidth(wide ? 400 : std::max(0, width() - 32));
    backButton_->setVisible(!wide);
    refresh_->setEnabled(!loading_);
    progress_->setActive(loading_);
    progress_->setVisible(loading_);

    // Category chips.
    mwords::clearLayout(chipsHost_->layout());
    auto* chips = static_cast<QHBoxLayout*>(chipsHost_->layout());
    const QString lang = applang::code(L10n::lang());
    // Each chip shows its label and count and is checked when it is the current category; the
    // "All" chip has an empty id.
    auto chip = [&](const QString& id, const QString& label, qint64 count) {
        auto* b = new QPushButton(label + QStringLiteral(" · ") + QString::number(count));
        b->setObjectName(QStringLiteral("catalog-chip-") + (id.isEmpty() ? QStringLiteral("all") : id));
        b->setCheckable(true);
        b->setChecked(id == category_);
        b->setStyleSheet(id == category_
                             ? QStringLiteral("QPushButton { background: %1; color: white; border: none; "
                                              "padding: 6px 12px; border-radius: 14px; }")
                                   .arg(VP::primary.name())
                             : QStringLiteral("QPushButton { padding: 6px 12px; border-radius: 14px; }"));
        // The click is carried out on the next event loop turn, so the rebuild that replaces the
        // chips runs after this button's signal has returned.
        connect(b, &QPushButton::clicked, this,
                [this, id] { QTimer::singleShot(0, this, [this, id] { setCategory(id); }); });
        chips->addWidget(b);
    };
    // In server mode the "All" count is the overall total from the server; locally it is the
    // number of held modules.
    chip(QString(), mwords::text("sin.allCategories"), paged_ ? totalAll_ : modules_.size());
    for (const QJsonObject& c : categories_) {
        const QString id = mwords::idText(c.value(QLatin1String("id")));
        chip(id, catalogCategoryName(c, lang), categoryCount(id));
    }
    chips->addStretch(1);

    // Banner.
    mwords::clearLayout(bannerHost_->layout());
    // A stale time means old data is on screen: an amber notice with the time of the data. Without
    // it, a red notice with the error text. Both offer a full reload.
    if (error_) {
        auto* box = new QFrame;
        box->setObjectName(QStringLiteral("catalog-error"));
        const bool stale = staleTime_.has_value();
        box->setStyleSheet(QStringLiteral("#catalog-error { background: %1; border-radius: 10px; }")
                               .arg(stale ? mwords::amberBg.name() : mwords::redBg.name()));
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(12, 8, 8, 8);
        auto* label = VP::plainLabel(
            (stale ? QStringLiteral("↻ ") : QStringLiteral("⊘ ")) +
                (stale ? mwords::text("mk.staleCatalog",
                                      {{QStringLiteral("t"), CatalogCache::fmtTime(*staleTime_)}})
                       : mwords::text("mk.loadFailed", {{QStringLiteral("e"), *error_}})),
            12, QFont::DemiBold, stale ? mwords::amber : mwords::red);
        label->setObjectName(QStringLiteral("catalog-error-text"));
        label->setWordWrap(true);
        row->addWidget(label, 1);
        auto* retry = new QPushButton(mwords::text("sin.retry"));
        retry->setStyleSheet(QStringLiteral("QPushButton { padding: 4px 10px; }"));
        connect(retry, &QPushButton::clicked, this, [this] { load(false); });
        row->addWidget(retry);
        bannerHost_->layout()->addWidget(box);
    }
    refreshGrid();
    refreshDetail();
}

// Builds new grid content each time and swaps it into the scroll area, then rebuilds the pager.
void ModuleCatalogScreen::refreshGrid() {
    auto* content = new QWidget;
    const QList<QJsonObject> items = pageItems();
    if (items.isEmpty()) {
        content->setObjectName(QStringLiteral("catalog-empty"));
        auto* col = new QVBoxLayout(content);
        col->addStretch(1);
        const bool noCloud = error_ && modules_.isEmpty();
        auto* mark = VP::plainLabel(noCloud ? QStringLiteral("⊘") : QStringLiteral("▢"), 32, QFont::Normal,
                                    mwords::muted);
        mark->setAlignment(Qt::AlignCenter);
        col->addWidget(mark);
        QString note;
        bool retry = false;
        // The empty note is chosen in order: still loading; failed with nothing held; a catalogue
        // exists but the search or category matches nothing; otherwise there are no approved
        // modules. In server mode a search with a total of 0 still counts as no match.
        if (loading_) {
            note = mwords::text("sin.loading");
        } else if (error_ && modules_.isEmpty()) {
            note = mwords::text("mk.loadFailedShort");
            retry = true;
        } else if ((paged_ && (totalAll_ != 0 || !search_.trimmed().isEmpty())) ||
                   (!paged_ && !modules_.isEmpty())) {
            note = category_.isEmpty() ? mwords::text("mk.notFound") : mwords::text("mk.emptyCategory");
        } else {
            note = mwords::text("mk.noApproved");
        }
        auto* label = VP::plainLabel(note, 13, QFont::DemiBold, mwords::grey);
        label->setObjectName(QStringLiteral("catalog-empty-text"));
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
        col->addWidget(label);
        if (retry) {
            auto* button = new QPushButton(mwords::text("sin.retry"));
            connect(button, &QPushButton::clicked, this, [this] { load(false); });
            col->addWidget(button, 0, Qt::AlignCenter);
        }
        col->addStretch(2);
    } else {
        content->setObjectName(QStringLiteral("catalog-grid"));
        auto* grid = new QGridLayout(content);
        grid->setContentsMargins(0, 0, 4, 0);
        grid->setSpacing(10);
        const int columns = gridColumns();
        for (int i = 0; i < items.size(); ++i) {
            const QJsonObject m = items.at(i);
            // A card is marked selected when its id equals the selected module's id, so it stays
            // marked after a reload brings new objects.
            const bool selected = selected_ && mwords::idText(selected_->value(QLatin1String("id"))) ==
                                                   mwords::idText(m.value(QLatin1String("id")));
            auto* card = new CatalogCard(m, selected, [this, m] { select(m); });
            card->setObjectName(QStringLiteral("catalog-card-") +
                                mwords::idText(m.value(QLatin1String("id"))));
            // Fills rows left to right: with 3 columns item 7 goes to row 2, column 1.
            grid->addWidget(card, i / columns, i % columns);
        }
        for (int c = 0; c < columns; ++c)
            grid->setColumnStretch(c, 1);
        // A stretching row below the last one keeps the cards at the top when they fill less than
        // the view.
        grid->setRowStretch(static_cast<int>((items.size() + columns - 1) / columns), 1);
    }
    // The old content is deleted later, not at once, since this can run from inside one of its own
    // cards' handlers.
    if (QWidget* old = gridScroll_->takeWidget())
        old->deleteLater();
    gridScroll_->setWidget(content);

    // Pager.
    QLayout* pager = pagerHost_->layout();
    mwords::clearLayout(pager);
    const int total = shownTotal();
    // With nothing to show the pager is hidden and left empty.
    pagerHost_->setVisible(total != 0);
    if (total == 0)
        return;
    auto* row = static_cast<QHBoxLayout*>(pager);
    // The range label: at 12 a page, page 3 of 30 items reads 25–30 / 30.
    const int first = (page_ - 1) * pageSize + 1;
    const int last = std::min(page_ * pageSize, total);
    auto* range = VP::plainLabel(QStringLiteral("%1–%2 / %3 ").arg(first).arg(last).arg(total) +
                                     mwords::text("mk.pagerNoun"),
                                 12, QFont::DemiBold, mwords::grey);
    range->setObjectName(QStringLiteral("catalog-range"));
    row->addWidget(range);
    row->addStretch(1);
    const int count = pageCount();
    auto arrow = [&](const QString& key, const QString& mark, const QString& tip, int target) {
        auto* b = new QPushButton(mark);
        b->setObjectName(key);
        b->setToolTip(tip);
        b->setStyleSheet(QStringLiteral("QPushButton { padding: 4px 10px; }"));
        // An arrow is disabled when its target falls outside 1..count or is the current page, e.g.
        // the previous arrow on page 1.
        b->setEnabled(target >= 1 && target <= count && target != page_);
        connect(b, &QPushButton::clicked, this,
                [this, target] { QTimer::singleShot(0, this, [this, target] { goPage(target); }); });
        row->addWidget(b);
    };
    arrow(QStringLiteral("catalog-prev"), QStringLiteral("‹"), mwords::text("mk.prevPage"), page_ - 1);
    // pageWindow gives page numbers with empty entries for gaps, each gap shown as an ellipsis;
    // the current page is drawn filled and disabled.
    for (const std::optional<int>& p : pageWindow(page_, count)) {
        if (!p) {
            row->addWidget(VP::plainLabel(QStringLiteral("…"), 12, QFont::Normal, mwords::muted));
            continue;
        }
        const int n = *p;
        auto* b = new QPushButton(QString::number(n));
        b->setObjectName(QStringLiteral("catalog-page-%1").arg(n));
        b->setEnabled(n != page_);
        b->setStyleSheet(
            n == page_ ? QStringLiteral(
                             "QPushButton { background: %1; color: white; border: none; padding: 4px 10px; }")
                             .arg(VP::primary.name())
                       : QStringLiteral("QPushButton { padding: 4px 10px; }"));
        connect(b, &QPushButton::clicked, this,
                [this, n] { QTimer::singleShot(0, this, [this, n] { goPage(n); }); });
        row->addWidget(b);
    }
    arrow(QStringLiteral("catalog-next"), QStringLiteral("›"), mwords::text("mk.nextPage"), page_ + 1);
}

void ModuleCatalogScreen::refreshDetail() {
    mwords::clearLayout(detailLayout_);
    if (selected_)
        detailLayout_->addWidget(buildDetail());
}

// Builds the detail card for selected_: a header with code and close button, a scrolling body of
// badges, picture, fields and components, and the two action buttons below the scroll so they stay
// visible.
QWidget* ModuleCatalogScreen::buildDetail() {
    const QJsonObject& m = *selected_;
    const QJsonObject publication = asMap(m.value(QLatin1String("publication")));
    const bool approved = moduleApproved(m);

    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("catalog-detail"));
    card->setStyleSheet(QStringLiteral(
        "#catalog-detail { background: white; border: 1px solid #E5E8EE; border-radius: 14px; }"));
    auto* outer = new QVBoxLayout(card);
    outer->setContentsMargins(14, 10, 14, 14);
    auto* head = new QHBoxLayout;
    head->addWidget(
        VP::plainLabel(mwords::idText(m.value(QLatin1String("code"))), 12, QFont::ExtraBold, mwords::muted),
        1);
    auto* close = new QPushButton(QStringLiteral("✕"));
    close->setObjectName(QStringLiteral("catalog-detail-close"));
    close->setStyleSheet(QStringLiteral("QPushButton { padding: 2px 8px; border: none; }"));
    // Deferred like the chips, since clearing the selection rebuilds the detail that holds this
    // button.
    connect(close, &QPushButton::clicked, this,
            [this] { QTimer::singleShot(0, this, &ModuleCatalogScreen::clearSelection); });
    head->addWidget(close);
    outer->addLayout(head);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 6, 0);
    col->setSpacing(8);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    auto* name = VP::plainLabel(mwords::idText(m.value(QLatin1String("name"))), 16, QFont::Bold, VP::text);
    name->setWordWrap(true);
    col->addWidget(name);
    auto* badges = new FlowBox(4, 4);
    badges->setObjectName(QStringLiteral("catalog-detail-badges"));
    badges->addWidget(makePublicationBadge(m));
    const QString mode = moduleDimensionMode(m);
    // Any mode other than "parametric" is shown as fixed size.
    if (!mode.isEmpty())
        badges->addWidget(new Badge(mode == QLatin1String("parametric") ? mwords::text("sin.parametricBadge")
                                                                        : mwords::text("sin.fixedBadge"),
                                    mwords::greyBg, mwords::grey));
    const QJsonValue revNo = publication.value(QLatin1String("published_revision_no"));
    if (!revNo.isNull() && !revNo.isUndefined())
        badges->addWidget(
            new Badge(QStringLiteral("rev ") + mwords::idText(revNo), mwords::greyBg, mwords::grey));
    const QJsonValue capability = publication.value(QLatin1String("calculation_capability"));
    if (!capability.isNull() && !capability.isUndefined()) {
        const QString cap = mwords::idText(capability);
        // Known capabilities get their own words; any other value is shown as unsupported.
        badges->addWidget(new Badge(cap == QLatin1String("planar_validated") ? mwords::text("mk.capPlanar")
                                    : cap == QLatin1String("estimate_only")
                                        ? mwords::text("mk.capEstimate")
                                        : mwords::text("mk.capUnsupported"),
                                    mwords::greyBg, mwords::grey));
    }
    col->addWidget(badges);

    auto* frame = new QFrame;
    frame->setFixedHeight(240);
    frame->setStyleSheet(QStringLiteral("QFrame { background: #F6F8FB; border-radius: 10px; }"));
    auto* fl = new QVBoxLayout(frame);
    auto* thumb = new ModuleThumb(m, false, 200);
    fl->addWidget(thumb);
    col->addWidget(frame);

    auto* lines = new QGridLayout;
    lines->setHorizontalSpacing(10);
    int row = 0;
    auto kv = [&](const QString& label, const QString& value, const QString& key) {
        lines->addWidget(VP::plainLabel(label, 11, QFont::DemiBold, mwords::muted), row, 0, Qt::AlignTop);
        auto* v = VP::plainLabel(value, 12, QFont::Normal, VP::text);
        v->setObjectName(key);
        v->setWordWrap(true);
        lines->addWidget(v, row, 1);
        ++row;
    };
    kv(mwords::text("mk.dims"), moduleSizes(m), QStringLiteral("catalog-detail-dims"));
    const QJsonValue thickness = m.value(QLatin1String("thickness_mm"));
    if (!thickness.isNull() && !thickness.isUndefined())
        kv(mwords::text("sin.thickness"), mwords::idText(thickness) + QStringLiteral(" mm"),
           QStringLiteral("catalog-detail-thickness"));
    const QJsonValue kind = m.value(QLatin1String("material_kind"));
    if (!kind.isNull() && !kind.isUndefined())
        kv(mwords::text("sin.material"), mwords::idText(kind), QStringLiteral("catalog-detail-material"));
    const QString description = mwords::idText(m.value(QLatin1String("description"))).trimmed();
    if (!description.isEmpty())
        kv(mwords::text("mk.description"), description, QStringLiteral("catalog-detail-description"));
    const QJsonValue approvedAt = publication.value(QLatin1String("approved_at"));
    if (!approvedAt.isNull() && !approvedAt.isUndefined()) {
        // The first 'T' becomes a space and everything from the first '+' is dropped, so a
        // timestamp with a positive offset reads as date and time.
        QString t = mwords::idText(approvedAt);
        const qsizetype tPos = t.indexOf(QLatin1Char('T'));
        if (tPos >= 0)
            t[tPos] = QLatin1Char(' ');
        const qsizetype plus = t.indexOf(QLatin1Char('+'));
        if (plus >= 0)
            t.truncate(plus);
        kv(mwords::text("mk.approvedAt"), t, QStringLiteral("catalog-detail-approved"));
    }
    col->addLayout(lines);
    col->addWidget(VP::makeDivider());
    col->addWidget(VP::plainLabel(mwords::text("mk.components"), 13, QFont::Bold, VP::text));

    auto line = [&](const QString& t, const QString& key = {}, const QColor& colour = VP::text) {
        auto* l = VP::plainLabel(t, 12, QFont::Normal, colour);
        l->setWordWrap(true);
        if (!key.isEmpty())
            l->setObjectName(key);
        col->addWidget(l);
        return l;
    };
    // The components section shows, in order of priority: the not-approved hint, a progress bar
    // while the revision loads, the fetch error, or the revision itself. With none of these it
    // stays empty.
    if (!approved) {
        line(mwords::text("mk.notApprovedHint"), QStringLiteral("catalog-detail-not-approved"),
             mwords::muted);
    } else if (revisionLoading_) {
        auto* p = new ThinProgress(true);
        p->setObjectName(QStringLiteral("catalog-detail-loading"));
        col->addWidget(p);
    } else if (revisionError_) {
        line(*revisionError_, QStringLiteral("catalog-detail-revision-error"), mwords::red);
    } else if (revision_) {
        const ModuleRevision& r = *revision_;
        for (const auto& c : r.components) {
            // Each piece reads mark, name, quantity, role and grain; the wrap role gets its own
            // mark, and the box size w×h is added when known.
            QString t =
                (c.materialRole == QLatin1String("wrap") ? QStringLiteral("◈ ") : QStringLiteral("◻ ")) +
                c.name + QStringLiteral(" · ") + QString::number(c.quantityPerProduct) + QStringLiteral(" ") +
                mwords::text("sin.pcs") + QStringLiteral(" · ") + mwords::roleWord(c.materialRole) +
                QStringLiteral(" · ") + mwords::grainWord(c.grain);
            if (c.bboxMm) {
                t += QStringLiteral(" · ") + measurement::fmtDec(c.bboxMm->value(QLatin1String("w"))) +
                     QStringLiteral("×") + measurement::fmtDec(c.bboxMm->value(QLatin1String("h"))) +
                     QStringLiteral(" mm");
            }
            auto* rowBox = new QHBoxLayout;
            auto* l = VP::plainLabel(t, 12, QFont::Normal, VP::text);
            l->setWordWrap(true);
            l->setObjectName(QStringLiteral("catalog-detail-piece"));
            rowBox->addWidget(l, 1);
            if (c.needsConfirmation)
                rowBox->addWidget(
                    new Badge(mwords::text("mk.needsConfirmation"), mwords::amberBg, mwords::amber));
            col->addLayout(rowBox);
        }
        col->addWidget(VP::plainLabel(mwords::text("mk.paramRange"), 12, QFont::Bold, VP::text));
        // A fixed revision shows its nominal width, depth and height, "—" for any missing; a
        // parametric one lists each field's range with "…" for a missing bound and an optional
        // step, or a free-range note when it has no fields.
        if (r.isFixed()) {
            auto nominal = [&r](const char* k) {
                return r.nominalMm.contains(QLatin1String(k)) ? r.nominalMm.value(QLatin1String(k))
                                                              : QStringLiteral("—");
            };
            line(mwords::text("mk.fixedRange", {{QStringLiteral("w"), nominal("width")},
                                                {QStringLiteral("d"), nominal("depth")},
                                                {QStringLiteral("h"), nominal("height")}}),
                 QStringLiteral("catalog-detail-range"));
        } else if (!r.parameterFields.isEmpty()) {
            for (const auto& f : r.parameterFields) {
                QString t = mwords::dimensionWord(f.name) + QStringLiteral(": ") +
                            f.min.value_or(QStringLiteral("…")) + QStringLiteral(" – ") +
                            f.max.value_or(QStringLiteral("…")) + QStringLiteral(" ") + f.unit;
                if (f.step)
                    t += QStringLiteral(" · ") + mwords::text("mk.step") + QStringLiteral(" ") + *f.step;
                line(t, QStringLiteral("catalog-detail-range"));
            }
        } else {
            line(mwords::text("mk.parametricFree"), QStringLiteral("catalog-detail-range"));
        }
        // Shown only when the revision offers more than one basis.
        if (r.basisChoices().size() > 1)
            line(mwords::text("mk.basisBoth"), QStringLiteral("catalog-detail-basis"));
        if (!r.applicableMaterials.isEmpty()) {
            col->addWidget(VP::plainLabel(mwords::text("mk.applicableMaterials"), 12, QFont::Bold, VP::text));
            // Each material reads role (board when none), kind ("—" when none), nominal thickness
            // when given, and a g/m² range with "…" for a missing side.
            for (const QJsonObject& mat : r.applicableMaterials) {
                const QJsonValue kindValue = mat.value(QLatin1String("kind"));
                QString t = mwords::roleWord(measurement::textOr(mat.value(QLatin1String("role")),
                                                                 QStringLiteral("board"))) +
                            QStringLiteral(" · ") +
                            (kindValue.isNull() || kindValue.isUndefined() ? QStringLiteral("—")
                                                                           : mwords::idText(kindValue));
                const QJsonObject th = asMap(mat.value(QLatin1String("thickness_mm")));
                if (th.contains(QLatin1String("nominal")))
                    t += QStringLiteral(" · ") + mwords::idText(th.value(QLatin1String("nominal"))) +
                         QStringLiteral(" mm");
                const QJsonObject gsm = asMap(mat.value(QLatin1String("gsm")));
                if (gsm.contains(QLatin1String("min")) || gsm.contains(QLatin1String("max"))) {
                    const QJsonValue lo = gsm.value(QLatin1String("min"));
                    const QJsonValue hi = gsm.value(QLatin1String("max"));
                    t += QStringLiteral(" · ") +
                         (lo.isNull() || lo.isUndefined() ? QStringLiteral("…") : mwords::idText(lo)) +
                         QStringLiteral("–") +
                         (hi.isNull() || hi.isUndefined() ? QStringLiteral("…") : mwords::idText(hi)) +
                         QStringLiteral(" g/m²");
                }
                line(t, QStringLiteral("catalog-detail-material-line"));
            }
        }
    }
    col->addStretch(1);

    auto* select = new QPushButton(mwords::text("mk.selectForOrder"));
    select->setObjectName(QStringLiteral("catalog-select-for-order"));
    VP::makeFilled(select);
    // Both actions need an approved module; the handlers read selected_ at click time and do
    // nothing without a selection or a callback.
    select->setEnabled(approved);
    connect(select, &QPushButton::clicked, this, [this] {
        if (selected_ && onSelectForOrder_)
            onSelectForOrder_(*selected_);
    });
    outer->addWidget(select);
    auto* open = new QPushButton(mwords::text("mk.openInSinash"));
    open->setObjectName(QStringLiteral("catalog-open-sinash"));
    open->setEnabled(approved);
    connect(open, &QPushButton::clicked, this, [this] {
        if (selected_ && onOpenInSinash_)
            onOpenInSinash_(*selected_);
    });
    outer->addWidget(open);
    if (!approved) {
        auto* hint = VP::plainLabel(mwords::text("mk.openDisabledHint"), 11, QFont::Normal, mwords::muted);
        hint->setObjectName(QStringLiteral("catalog-open-disabled-hint"));
        hint->setWordWrap(true);
        outer->addWidget(hint);
    }
    return card;
}
