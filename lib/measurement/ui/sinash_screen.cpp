/*
 * Pairs a library of server modules with a measurement panel, both driven by a
 * MeasurementController that the screen creates and owns. The constructor builds the pane, starts
 * a full load, and hooks two refreshes: a change in the module files' version triggers a silent
 * reload, and a controller change triggers a list refresh. load() fetches the catalogue and, when
 * that fails, falls back to the offline copy. refreshLibrary() rebuilds the category combo and the
 * error banner, then calls refreshList(), which rebuilds the cards only when its content key
 * changes. applyLayout() shows the two parts side by side when wide, or one per tab when narrow;
 * busy_ and reloadPending_ keep loads from overlapping.
 */
#include "measurement/ui/sinash_screen.h"

#include "catalog/server_module_library.h"
#include "core/api.h"
#include "core/json_read.h"
#include "l10n/l10n.h"
#include "measurement/catalog_cache.h"
#include "measurement/measurement_api.h"
#include "measurement/measurement_controller.h"
#include "measurement/ui/measurement_panel.h"
#include "measurement/ui/measurement_words.h"
#include "measurement/ui/module_cards.h"
#include "ui/theme.h"
#include "ui/thin_progress.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

using measurement::MeasurementController;

SinashScreen::SinashScreen(std::optional<QJsonObject> initialModule, UseInOrder onUseInOrder, QWidget* parent)
    : QWidget(parent), initialModule_(std::move(initialModule)), onUseInOrder_(std::move(onUseInOrder)) {
    setObjectName(QStringLiteral("sinash-screen"));
    // The controller is a Qt child of the screen, so Qt deletes it with the screen; the destructor
    // disposes it first.
    controller_ =
        new MeasurementController(std::make_shared<measurement::HttpMeasurementApi>(Api::instance()), this);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(16, 16, 16, 16);
    root->setSpacing(10);
    tabRow_ = new QWidget(this);
    auto* tabs = new QHBoxLayout(tabRow_);
    tabs->setContentsMargins(0, 0, 0, 0);
    tabs->setSpacing(6);
    // Index 0 is the library and 1 is the panel, the same values setTab and applyLayout use for
    // tab_.
    const char* tabKeys[] = {"sin.tabModules", "sin.title"};
    for (int i = 0; i < 2; ++i) {
        auto* button = new QPushButton(mwords::text(tabKeys[i]), tabRow_);
        button->setObjectName(QStringLiteral("sinash-screen-tab-%1").arg(i));
        connect(button, &QPushButton::clicked, this, [this, i] { setTab(i); });
        tabButtons_.append(button);
        tabs->addWidget(button, 1);
    }
    root->addWidget(tabRow_);
    auto* body = new QHBoxLayout;
    body->setSpacing(16);
    // buildLibrary must run before load() and refreshLibrary(), which dereference the refresh
    // button, search field, progress bar and hosts that it creates.
    library_ = buildLibrary();
    panel_ = new measurement::MeasurementPanel(
        controller_, [this] { useInOrder(); }, this);
    body->addWidget(library_);
    body->addWidget(panel_, 1);
    root->addLayout(body, 1);

    // A new files version only rebuilds the list silently, so it shows no progress bar and leaves
    // the error as it is.
    connect(&ServerModuleLibrary::filesVersion(), &ModuleFilesVersion::changed, this, [this] { load(true); });
    connect(controller_, &MeasurementController::changed, this, &SinashScreen::refreshList);
    controller_->loadMaterials();
    load(false);
    if (initialModule_) {
        const QPointer<SinashScreen> self(this);
        // Opening is deferred to the next event-loop turn; the QPointer covers the screen being
        // destroyed before the timer fires.
        QTimer::singleShot(0, this, [self] {
            if (self && self->initialModule_)
                self->open(*self->initialModule_);
        });
    }
    applyLayout();
    refreshLibrary();
}

SinashScreen::~SinashScreen() {
    // Runs before QObject tears down the children, so the controller is disposed while the screen
    // still exists.
    controller_->dispose();
}

void SinashScreen::open(const QJsonObject& module) {
    // The library filter switches to the module's category, and tab_ 1 brings the panel forward in
    // the narrow layout.
    category_ = mwords::idText(module.value(QLatin1String("category_id")));
    tab_ = 1;
    controller_->useModule(module);
    applyLayout();
    refreshLibrary();
}

QCoro::Task<> SinashScreen::load(bool silent) {
    // While a load runs, any further request, full or silent, only sets the flag; once the running
    // load ends, exactly one silent load follows.
    if (busy_) {
        reloadPending_ = true;
        co_return;
    }
    // Taken before the first co_await, because the widget may be deleted while the coroutine is
    // suspended; it is checked after the await.
    const QPointer<SinashScreen> self(this);
    busy_ = true;
    // Only full loads show progress and clear the previous error; a silent load keeps error_
    // unchanged, even when it succeeds.
    if (!silent) {
        loading_ = true;
        error_.reset();
        refreshLibrary();
    }
    std::optional<ServerModuleCatalog> catalog;
    std::optional<QString> failure;
    bool unauthorized = false;
    try {
        if (silent)
            catalog = co_await ServerModuleLibrary::reloadCached(false);
        else
            catalog = co_await ServerModuleLibrary::loadCatalog();
    } catch (const ApiException& e) {
        // A 401 is remembered so that no offline copy is shown. Any exception type not listed
        // falls back to the generic offline text.
        unauthorized = e.status() == 401;
        failure = e.message();
    } catch (const CatalogFormatError& e) {
        failure = e.message();
    } catch (...) {
        failure = mwords::text("api.offline");
    }
    // If the screen was destroyed during the await, it returns without touching any member.
    if (!self)
        co_return;
    if (catalog) {
        modules_ = catalog->modules;
        categories_ = catalog->categories;
        // Fresh data is no longer stale, so the banner stops quoting a cache time.
        cacheTime_.reset();
        // A chosen category that has vanished from the new list is dropped. Otherwise filtered()
        // would hide every module; for example, with category_ "7" and no category with id "7",
        // every module is shown again.
        if (!category_.isEmpty() &&
            std::none_of(categories_.begin(), categories_.end(), [this](const QJsonObject& c) {
                return mwords::idText(c.value(QLatin1String("id"))) == category_;
            })) {
            category_.clear();
        }
        // Only full loads write the offline copy.
        if (!silent)
            CatalogCache::save(*catalog);
    } else if (failure && !silent && !unauthorized) {
        fallbackToCache(*failure);
    }
    busy_ = false;
    if (!silent)
        loading_ = false;
    refreshLibrary();
    // The flag is cleared before the follow-up load, and busy_ is already false, so that load
    // actually runs instead of just setting the flag again.
    if (reloadPending_) {
        reloadPending_ = false;
        load(true);
    }
}

void SinashScreen::fallbackToCache(const QString& message) {
    std::optional<std::pair<QDateTime, ServerModuleCatalog>> copy;
    // The stored copy is read only when memory holds no modules, so a list that already works is
    // never replaced by an older saved one.
    if (modules_.isEmpty())
        copy = CatalogCache::load();
    error_ = message;
    if (copy) {
        modules_ = copy->second.modules;
        categories_ = copy->second.categories;
        cacheTime_ = copy->first;
    } else if (!modules_.isEmpty() && !cacheTime_) {
        // Without a saved copy, the list already in memory is marked stale from now. With neither,
        // only error_ is set, and the banner shows the message in red.
        cacheTime_ = QDateTime::currentDateTime();
    }
}

QList<QJsonObject> SinashScreen::filtered() const {
    // The query is trimmed and lowercased, then matched as a substring of "name code" in
    // lowercase. For example, " AB " becomes "ab", which matches name "Tab" with code "X1" because
    // "tab x1" contains it.
    const QString query = search_.toLower().trimmed();
    QList<QJsonObject> shown;
    for (const QJsonObject& m : modules_) {
        if (!category_.isEmpty() && mwords::idText(m.value(QLatin1String("category_id"))) != category_)
            continue;
        if (!query.isEmpty()) {
            const QString hay = (mwords::idText(m.value(QLatin1String("name"))) + QLatin1Char(' ') +
                                 mwords::idText(m.value(QLatin1String("code"))))
                                    .toLower();
            if (!hay.contains(query))
                continue;
        }
        shown.append(m);
    }
    // Approved modules come first, then modules are ordered by name using QString's case-sensitive
    // comparison. stable_sort keeps the input order for equal names.
    std::stable_sort(shown.begin(), shown.end(), [](const QJsonObject& a, const QJsonObject& b) {
        const bool aa = moduleApproved(a);
        const bool ba = moduleApproved(b);
        // When exactly one of the pair is approved, returning aa puts the approved one first.
        if (aa != ba)
            return aa;
        return mwords::idText(a.value(QLatin1String("name"))) <
               mwords::idText(b.value(QLatin1String("name")));
    });
    return shown;
}

void SinashScreen::setChosenCategory(const QString& id) {
    category_ = id;
    refreshLibrary();
}

void SinashScreen::setSearchText(const QString& text) {
    search_ = text;
    // Writing to the field only when it differs keeps textChanged from feeding back into this
    // method.
    if (searchField_->text() != text)
        searchField_->setText(text);
    refreshLibrary();
}

void SinashScreen::setTab(int tab) {
    // Out-of-range values are pinned; for example, setTab(5) gives 1 and setTab(-2) gives 0.
    tab_ = std::clamp(tab, 0, 1);
    applyLayout();
}

void SinashScreen::useInOrder() {
    if (onUseInOrder_)
        onUseInOrder_(controller_->handoff());
}

void SinashScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyLayout();
}

void SinashScreen::applyLayout() {
    // At 1120 px or more, both parts are shown and the tab row is hidden; the library is fixed at
    // 290 px from 1500 px and at 256 px below that, so a width of 1300 gives 256.
    wide_ = width() >= 1120;
    tabRow_->setVisible(!wide_);
    if (wide_) {
        library_->setFixedWidth(width() >= 1500 ? 290 : 256);
        library_->setVisible(true);
        panel_->setVisible(true);
    } else {
        // Setting the minimum and maximum widths removes the fixed width applied in the wide
        // layout, so the visible part can fill the row.
        library_->setMinimumWidth(0);
        library_->setMaximumWidth(QWIDGETSIZE_MAX);
        library_->setVisible(tab_ == 0);
        panel_->setVisible(tab_ == 1);
    }
    for (int i = 0; i < tabButtons_.size(); ++i) {
        // The other buttons get an empty style sheet, which drops the highlight left from a
        // previous tab.
        tabButtons_.at(i)->setStyleSheet(
            i == tab_ ? QStringLiteral("QPushButton { background: %1; color: white; border: none; }")
                            .arg(VP::primary.name())
                      : QString());
    }
}

QWidget* SinashScreen::buildLibrary() {
    auto* pane = new QWidget(this);
    pane->setObjectName(QStringLiteral("sinash-library"));
    auto* col = new QVBoxLayout(pane);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);

    auto* head = new QHBoxLayout;
    head->addWidget(VP::plainLabel(mwords::text("sin.library"), 16, QFont::Bold, VP::text), 1);
    refresh_ = new QPushButton(QStringLiteral("⟳"));
    refresh_->setObjectName(QStringLiteral("sinash-refresh"));
    refresh_->setToolTip(mwords::text("sin.refresh"));
    refresh_->setStyleSheet(QStringLiteral("QPushButton { padding: 4px 10px; }"));
    connect(refresh_, &QPushButton::clicked, this, [this] { load(false); });
    head->addWidget(refresh_);
    col->addLayout(head);

    searchField_ = new QLineEdit;
    searchField_->setObjectName(QStringLiteral("sinash-search"));
    searchField_->setPlaceholderText(mwords::text("sin.searchHint"));
    searchField_->setStyleSheet(QStringLiteral("QLineEdit { padding: 7px 10px; }"));
    connect(searchField_, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (t != search_)
            setSearchText(t);
    });
    col->addWidget(searchField_);

    categoryHost_ = new QWidget;
    auto* catLayout = new QVBoxLayout(categoryHost_);
    catLayout->setContentsMargins(0, 0, 0, 0);
    catLayout->setSpacing(3);
    col->addWidget(categoryHost_);

    simpleSheet_ = new QPushButton(mwords::text("sin.simpleSheet"));
    simpleSheet_->setObjectName(QStringLiteral("sinash-simple-sheet"));
    simpleSheet_->setCheckable(true);
    // Switches the controller to the simple sheet and shows the panel; refreshList then sets the
    // button's checked state from the controller rather than from the click.
    connect(simpleSheet_, &QPushButton::clicked, this, [this] {
        controller_->useSimpleSheet();
        tab_ = 1;
        applyLayout();
        refreshList();
    });
    col->addWidget(simpleSheet_);

    progress_ = new ThinProgress(false);
    col->addWidget(progress_);
    col->addWidget(new CatalogFilesProgress(0));
    errorHost_ = new QWidget;
    auto* errLayout = new QVBoxLayout(errorHost_);
    errLayout->setContentsMargins(0, 0, 0, 0);
    col->addWidget(errorHost_);
    count_ = VP::plainLabel({}, 11, QFont::DemiBold, mwords::muted);
    count_->setObjectName(QStringLiteral("sinash-module-count"));
    col->addWidget(count_);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listHost_ = new QWidget;
    listHost_->setObjectName(QStringLiteral("sinash-module-list"));
    listLayout_ = new QVBoxLayout(listHost_);
    listLayout_->setContentsMargins(0, 0, 6, 0);
    listLayout_->setSpacing(8);
    scroll->setWidget(listHost_);
    col->addWidget(scroll, 1);
    return pane;
}

void SinashScreen::refreshLibrary() {
    refresh_->setEnabled(!loading_);
    progress_->setActive(loading_);
    progress_->setVisible(loading_);

    // The category choice is made anew when the choice or the number of categories changes.
    const QString key = category_ + QLatin1Char('-') + QString::number(categories_.size());
    if (key != categoryKey_) {
        categoryKey_ = key;
        QLayout* layout = categoryHost_->layout();
        // The previous label and combo are deleted before new ones are built from the current
        // categories.
        while (QLayoutItem* item = layout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        layout->addWidget(VP::plainLabel(mwords::text("sin.category"), 11, QFont::DemiBold, mwords::muted));
        auto* combo = new QComboBox;
        combo->setObjectName(QStringLiteral("sinash-category-") + key);
        combo->addItem(mwords::text("sin.allCategories"), QString());
        const QString lang = applang::code(L10n::lang());
        for (const QJsonObject& c : categories_)
            combo->addItem(catalogCategoryName(c, lang), mwords::idText(c.value(QLatin1String("id"))));
        // findData returns -1 when category_ is not listed, and max turns that into index 0, "all
        // categories".
        combo->setCurrentIndex(std::max(0, combo->findData(category_)));
        connect(combo, &QComboBox::activated, this, [this, combo](int index) {
            const QString id = combo->itemData(index).toString();
            // The change is deferred because setChosenCategory rebuilds the combo when the key
            // changes, and the combo sending this signal must not be deleted while the signal is
            // being delivered.
            QTimer::singleShot(0, this, [this, id] { setChosenCategory(id); });
        });
        layout->addWidget(combo);
    }

    // The banner is rebuilt on every call.
    QLayout* errLayout = errorHost_->layout();
    while (QLayoutItem* item = errLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (error_) {
        auto* box = new QFrame;
        box->setObjectName(QStringLiteral("sinash-catalog-error"));
        // With a cache time, the banner is amber and quotes that time; otherwise it is red and
        // shows the error message.
        const bool stale = cacheTime_.has_value();
        box->setStyleSheet(QStringLiteral("#sinash-catalog-error { background: %1; border-radius: 10px; }")
                               .arg(stale ? mwords::amberBg.name() : mwords::redBg.name()));
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(10, 8, 8, 8);
        auto* label =
            VP::plainLabel(stale ? mwords::text("mk.staleCatalog",
                                                {{QStringLiteral("t"), CatalogCache::fmtTime(*cacheTime_)}})
                                 : *error_,
                           11, QFont::DemiBold, stale ? mwords::amber : mwords::red);
        label->setObjectName(QStringLiteral("sinash-catalog-error-text"));
        label->setWordWrap(true);
        row->addWidget(label, 1);
        auto* retry = new QPushButton(mwords::text("sin.retry"));
        retry->setStyleSheet(QStringLiteral("QPushButton { padding: 4px 8px; }"));
        connect(retry, &QPushButton::clicked, this, [this] { load(false); });
        row->addWidget(retry);
        errLayout->addWidget(box);
    }
    // Clearing the key forces refreshList to rebuild the cards even when nothing it tracks has
    // changed.
    listKey_.clear();
    refreshList();
}

void SinashScreen::refreshList() {
    const QList<QJsonObject> shown = filtered();
    const bool sheet = controller_->simpleSheet();
    // In simple-sheet mode the selected id stays empty, so no card is highlighted.
    const QString selectedId = !sheet && controller_->module()
                                   ? mwords::idText(controller_->module()->value(QLatin1String("id")))
                                   : QString();
    QStringList ids;
    for (const QJsonObject& m : shown)
        ids.append(mwords::idText(m.value(QLatin1String("id"))) + QLatin1Char('/') +
                   mwords::idText(m.value(QLatin1String("updated_at"))));
    // The key covers each shown module's id and updated_at, the selected id, sheet mode, loading
    // and whether there is an error; for example, "a/x,b/y|b|0|00" changes when b is edited, when
    // the selection moves, or when loading starts.
    const QString key = ids.join(',') + QLatin1Char('|') + selectedId + QLatin1Char('|') +
                        QString::number(sheet) + QLatin1Char('|') + QString::number(loading_) +
                        QString::number(error_.has_value());
    // Set before the early return, so the button's checked state follows the controller even when
    // the list is unchanged.
    simpleSheet_->setChecked(sheet);
    if (key == listKey_)
        return;
    listKey_ = key;
    count_->setText(mwords::text("sin.moduleCount", {{QStringLiteral("n"), shown.size()}}));
    while (QLayoutItem* item = listLayout_->takeAt(0)) {
        // Deletion is deferred to the event loop, so a card is not destroyed while one of its own
        // handlers is still running.
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    if (shown.isEmpty()) {
        QString note;
        // If loading, it shows loading. If there is no error or there are modules, it shows no
        // approved modules, not found, or empty category, depending on the case. It shows the load
        // failure only when an error left the list empty.
        if (loading_)
            note = mwords::text("sin.loading");
        else if (!error_ || !modules_.isEmpty())
            note = modules_.isEmpty() ? mwords::text("mk.noApproved")
                                      : (category_.isEmpty() ? mwords::text("mk.notFound")
                                                             : mwords::text("mk.emptyCategory"));
        else
            note = mwords::text("mk.loadFailedShort");
        auto* label = VP::plainLabel(note, 12, QFont::Normal, mwords::muted);
        label->setObjectName(QStringLiteral("sinash-empty"));
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
        listLayout_->addWidget(label);
    } else {
        for (const QJsonObject& m : shown) {
            const bool selected =
                !selectedId.isEmpty() && mwords::idText(m.value(QLatin1String("id"))) == selectedId;
            // The card keeps its own copy of the module; a click measures that module and brings
            // the panel forward in the narrow layout.
            auto* card = new ModuleListCard(m, selected, [this, m] {
                controller_->useModule(m);
                tab_ = 1;
                applyLayout();
            });
            card->setObjectName(QStringLiteral("sinash-module-") +
                                mwords::idText(m.value(QLatin1String("id"))));
            listLayout_->addWidget(card);
        }
    }
    // The trailing stretch keeps the cards packed at the top of the scroll area.
    listLayout_->addStretch(1);
}
