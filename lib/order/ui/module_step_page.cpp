/*
 * Builds the module-choosing step of the order wizard as a thin view over OrderWizardState. Every
 * control writes its change straight to the state, and refresh() reads the state back into the
 * widgets. The list, the category combo and the dimension fields are rebuilt only when a signature
 * string built from the state differs from the last one. Because of that, repeated refresh calls
 * leave focus, selection and typed text alone. All texts use the wizard's catalogue language
 * through t(), not the interface language.
 */
#include "order/ui/module_step_page.h"

#include "catalog/server_module_library.h"
#include "core/json_read.h"
#include "l10n/l10n.h"
#include "order/catalog_texts.h"
#include "order/order_wizard_state.h"
#include "order/ui/order_icons.h"
#include "ui/theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A module without a string code gives an empty string, so such modules all share the same empty
// code.
QString moduleCodeOf(const QJsonObject& m) {
    return toStr(m.value(QStringLiteral("code"))).value_or(QString());
}

} // namespace

ModuleStepPage::ModuleStepPage(OrderWizardState* state, QWidget* parent) : QWidget(parent), state_(state) {
    setObjectName(QStringLiteral("wizard-module-page"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 18, 24, 12);
    column->setSpacing(10);

    auto* head = new QHBoxLayout;
    title_ = VP::plainLabel(QString(), 20, QFont::Bold, VP::text, this);
    head->addWidget(title_, 1);
    language_ = new QComboBox(this);
    language_->setObjectName(QStringLiteral("wiz-catalog-language"));
    for (AppLang lang : applang::all)
        language_->addItem(applang::nativeLabel(lang), applang::code(lang));
    // Each item carries the language code as its data. activated fires only on a user pick, so
    // refresh setting the index does not write back into the state.
    connect(language_, &QComboBox::activated, this,
            [this](int index) { state_->setCatalogLanguage(language_->itemData(index).toString()); });
    head->addWidget(language_);
    refreshButton_ = new QPushButton(orderIcon(OrderIcon::refresh, VP::text), QString(), this);
    refreshButton_->setObjectName(QStringLiteral("wiz-catalog-refresh"));
    // The button is disabled by refresh while the catalogue is loading, so a second load cannot be
    // started from here during one.
    connect(refreshButton_, &QPushButton::clicked, this, [this] { state_->loadServerModules(); });
    head->addWidget(refreshButton_);
    column->addLayout(head);

    auto* filters = new QHBoxLayout;
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("wiz-catalog-search"));
    // textEdited, not textChanged, so the setText in refresh does not call back into the state.
    connect(search_, &QLineEdit::textEdited, state_, &OrderWizardState::setSearchText);
    filters->addWidget(search_, 2);
    category_ = new QComboBox(this);
    category_->setObjectName(QStringLiteral("wiz-catalog-category"));
    connect(category_, &QComboBox::activated, this,
            [this](int index) { state_->setCategoryFilter(category_->itemData(index).toString()); });
    filters->addWidget(category_, 1);
    column->addLayout(filters);

    status_ = VP::plainLabel(QString(), 13, QFont::Normal, VP::muted, this);
    status_->setObjectName(QStringLiteral("wiz-catalog-status"));
    status_->setWordWrap(true);
    column->addWidget(status_);

    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("wiz-module-list"));
    // Queued: the list is rebuilt by the choice.
    connect(
        list_, &QListWidget::itemClicked, this,
        [this](QListWidgetItem* item) {
            // The click carries only the module code, which is looked up in the state's current
            // modules. If no module matches, the click does nothing.
            const QString code = item->data(Qt::UserRole).toString();
            for (const QJsonObject& m : state_->modules())
                if (moduleCodeOf(m) == code) {
                    state_->chooseModule(m);
                    return;
                }
        },
        Qt::QueuedConnection);
    column->addWidget(list_, 1);

    chosen_ = VP::plainLabel(QString(), 15, QFont::DemiBold, VP::text, this);
    chosen_->setObjectName(QStringLiteral("wiz-chosen-module"));
    column->addWidget(chosen_);
    dimsBox_ = new QWidget(this);
    dimsRow_ = new QHBoxLayout(dimsBox_);
    dimsRow_->setContentsMargins(0, 0, 0, 0);
    dimsRow_->setSpacing(10);
    column->addWidget(dimsBox_);
}

// Translates a key in the wizard's catalogue language.
QString ModuleStepPage::t(const QString& key) const {
    return trIn(state_->catalogLanguage(), key);
}

void ModuleStepPage::refresh() {
    const QString lang = state_->catalogLanguage();
    title_->setText(t(QStringLiteral("o.studio.title")));
    // findData gives -1 for a language code the combo lacks; max turns that into the first entry
    // instead of an empty selection.
    language_->setCurrentIndex(std::max(0, language_->findData(lang)));
    refreshButton_->setToolTip(t(QStringLiteral("o.studio.refresh")));
    refreshButton_->setEnabled(!state_->catalogLoading());
    search_->setPlaceholderText(t(QStringLiteral("o.studio.searchHint")));
    // The text is replaced only when it differs, so the cursor is not moved while the user types.
    if (search_->text() != state_->searchText())
        search_->setText(state_->searchText());

    // An error takes precedence. The loading text appears only while no modules are known yet, so
    // a reload over an existing list keeps showing the module count.
    if (state_->catalogError())
        status_->setText(t(*state_->catalogError()));
    else if (state_->catalogLoading() && state_->modules().isEmpty())
        status_->setText(t(QStringLiteral("o.studio.loading")));
    else
        status_->setText(trInN(lang, state_->modules().size()));
    VP::setTextColor(status_, state_->catalogError() ? VP::error : VP::muted);

    rebuildList();
    if (state_->chosen())
        chosen_->setText(trIn(lang, QStringLiteral("o.wiz.chosenModule"),
                              {{QStringLiteral("name"),
                                state_->chosen()->name + QStringLiteral(" · ") + state_->chosen()->code}}));
    else
        chosen_->setText(t(QStringLiteral("o.wiz.selectModuleFirst")));
    rebuildDims();
}

void ModuleStepPage::rebuildList() {
    const QString lang = state_->catalogLanguage();
    // The signature covers everything the list and the category combo show: language, category
    // filter, search text, the chosen code, each category id, and each module's code plus
    // updated_at.
    QStringList sig{lang, state_->categoryFilter(), state_->searchText(),
                    state_->chosen() ? state_->chosen()->code : QString()};
    for (const QJsonObject& c : state_->categories())
        sig.append(toStr(c.value(QStringLiteral("id"))).value_or(QString()));
    for (const QJsonObject& m : state_->modules())
        sig.append(moduleCodeOf(m) + toStr(m.value(QStringLiteral("updated_at"))).value_or(QString()));
    // Joined with the unit-separator control character so that neighbouring parts are unlikely to
    // run together into the same string.
    const QString signature = sig.join(QChar(0x1f));
    // With an unchanged signature the existing items, selection and scroll position stay as they
    // are.
    if (signature == listSignature_)
        return;
    listSignature_ = signature;

    category_->clear();
    // The first entry has empty data, which matches an empty category filter and shows every
    // module.
    category_->addItem(t(QStringLiteral("o.studio.allCategories")), QString());
    for (const QJsonObject& c : state_->categories())
        category_->addItem(catalogCategoryName(c, lang),
                           toStr(c.value(QStringLiteral("id"))).value_or(QString()));
    category_->setCurrentIndex(std::max(0, category_->findData(state_->categoryFilter())));

    list_->clear();
    for (const QJsonObject& m : state_->modules()) {
        // An empty filter keeps every module; otherwise category_id must equal the filter exactly
        // as a string.
        if (!state_->categoryFilter().isEmpty() &&
            toStr(m.value(QStringLiteral("category_id"))).value_or(QString()) != state_->categoryFilter())
            continue;
        if (!catalogModuleMatches(m, state_->searchText()))
            continue;
        auto* item = new QListWidgetItem(
            catalogModuleName(m, lang) + QStringLiteral("  ·  ") + moduleCodeOf(m), list_);
        item->setData(Qt::UserRole, moduleCodeOf(m));
        // The chosen module is selected again after each rebuild, because clear() dropped the old
        // selection.
        if (state_->chosen() && state_->chosen()->code == moduleCodeOf(m))
            item->setSelected(true);
    }
}

void ModuleStepPage::rebuildDims() {
    const QStringList names = state_->moduleDimNames();
    const QString signature = state_->catalogLanguage() + QLatin1Char('|') + names.join(',');
    // The labels depend on both the language and the dimension names, so both go into the
    // signature. The signature always contains '|', so it never equals the initial empty string,
    // and the first call always builds the row and dimReset_.
    if (signature != dimsSignature_) {
        dimsSignature_ = signature;
        // Every layout item is taken out. Widgets are hidden and detached at once, and deleteLater
        // defers their deletion until control returns to the event loop.
        while (QLayoutItem* item = dimsRow_->takeAt(0)) {
            if (QWidget* w = item->widget()) {
                w->hide();
                w->setParent(nullptr);
                w->deleteLater();
            }
            delete item;
        }
        dimFields_.clear();
        dimErrors_.clear();
        for (const QString& name : names) {
            auto* cell = new QWidget(dimsBox_);
            auto* v = new QVBoxLayout(cell);
            v->setContentsMargins(0, 0, 0, 0);
            v->setSpacing(4);
            QString label;
            // Three names are labelled as a box: width becomes length, depth becomes width, and
            // anything else becomes height. Otherwise width is the flat width and any other name
            // the flat height. So {width, depth, height} reads Length, Width, Height.
            if (names.size() == 3)
                label = t(name == QLatin1String("width")   ? QStringLiteral("o.studio.dimLength")
                          : name == QLatin1String("depth") ? QStringLiteral("o.studio.dimWidth")
                                                           : QStringLiteral("o.studio.dimHeight"));
            else
                label = t(name == QLatin1String("width") ? QStringLiteral("o.studio.dimFlatW")
                                                         : QStringLiteral("o.studio.dimFlatH"));
            v->addWidget(
                VP::plainLabel(label + QStringLiteral(", mm"), 12, QFont::DemiBold, VP::muted, cell));
            auto* field = new QLineEdit(cell);
            field->setObjectName(QStringLiteral("module-dim-") + name);
            field->setFixedWidth(128);
            field->setFont(VP::font(14, QFont::Bold));
            connect(field, &QLineEdit::textEdited, this,
                    [this, name](const QString& text) { state_->setDimText(name, text, true); });
            v->addWidget(field);
            auto* error = VP::plainLabel(QString(), 11, QFont::Normal, VP::error, cell);
            error->setWordWrap(true);
            error->setFixedWidth(128);
            v->addWidget(error);
            dimsRow_->addWidget(cell);
            dimFields_.insert(name, field);
            dimErrors_.insert(name, error);
        }
        // The reset button lives in the same row, so the clearing above deleted it; it is created
        // again on every rebuild.
        dimReset_ = new QPushButton(orderIcon(OrderIcon::refresh, VP::primary), QString(), dimsBox_);
        dimReset_->setObjectName(QStringLiteral("module-dim-reset"));
        connect(dimReset_, &QPushButton::clicked, state_, &OrderWizardState::resetModuleDims);
        dimsRow_->addWidget(dimReset_, 0, Qt::AlignVCenter);
        dimsRow_->addStretch(1);
    }
    dimReset_->setToolTip(t(QStringLiteral("o.studio.dimReset")));
    // The reset button is shown only when the state reports changed dimensions.
    dimReset_->setVisible(state_->moduleDimsChanged());
    for (auto it = dimFields_.cbegin(); it != dimFields_.cend(); ++it) {
        // Texts are compared first so that a field the user is typing in keeps its cursor.
        const QString text = state_->dimText(it.key());
        if (it.value()->text() != text)
            it.value()->setText(text);
        const std::optional<QString> error = state_->moduleDimError(it.key());
        // The error label and the field's error style come from the same optional, so they cannot
        // disagree.
        dimErrors_.value(it.key())->setText(error.value_or(QString()));
        VP::setFieldError(it.value(), error.has_value());
    }
}
