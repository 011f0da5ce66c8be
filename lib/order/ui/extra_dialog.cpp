/*
 * A modal form that collects one extra line for an order: a named extra charge, a fixed profit, or
 * an agreed price for one of the finishing options passed in. Two checkboxes that exclude each
 * other pick the kind. refresh() shows either the finishing picker or the name field to match, and
 * enables Save only while valid() accepts the inputs. save() builds an ExtraDialogResult, stores
 * it and accepts, so callers read result() after exec(); a cancelled dialog leaves it none.
 */
#include "order/ui/extra_dialog.h"

#include "l10n/l10n.h"
#include "order/new_order_state.h"
#include "ui/theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Adds a bold checkbox and then its wrapped, muted hint, indented 26 px to sit under the checkbox
// text. Both go into `into` in that order, so the hint is item 1 of that layout; the constructor
// relies on this to hide it.
QCheckBox* checkLine(const QString& title, const QString& hint, const QString& key, QWidget* parent,
                     QVBoxLayout* into) {
    auto* box = new QCheckBox(title, parent);
    box->setObjectName(key);
    box->setFont(VP::font(14, QFont::Bold));
    into->addWidget(box);
    auto* sub = VP::plainLabel(hint, 12, QFont::Normal, VP::muted, parent);
    sub->setWordWrap(true);
    sub->setContentsMargins(26, 0, 0, 4);
    into->addWidget(sub);
    return box;
}

} // namespace

ExtraDialog::ExtraDialog(QList<QPair<QString, QString>> finishingOptions, QWidget* parent)
    : QDialog(parent), options_(std::move(finishingOptions)) {
    setWindowTitle(l10n::tr(QStringLiteral("o.new.extras")));
    setMaximumWidth(440);
    setMinimumWidth(380);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 16);
    column->setSpacing(10);
    column->addWidget(
        VP::plainLabel(l10n::tr(QStringLiteral("o.new.extras")), 17, QFont::Bold, VP::text, this));

    finishingRow_ = new QWidget(this);
    {
        auto* v = new QVBoxLayout(finishingRow_);
        v->setContentsMargins(0, 0, 0, 0);
        v->addWidget(
            VP::plainLabel(l10n::tr(QStringLiteral("o.new.extraFinPick")), 12, QFont::DemiBold, VP::muted));
        finishing_ = new QComboBox(finishingRow_);
        finishing_->setObjectName(QStringLiteral("extra-dlg-fin"));
        finishing_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        finishing_->setMinimumContentsLength(16);
        // Each item shows the option's name and carries its code as item data; finCode_ is read
        // from that data.
        for (const auto& [code, name] : options_)
            finishing_->addItem(name, code);
        // Starts with no item selected, so finCode_ stays unset until the user activates one.
        finishing_->setCurrentIndex(-1);
        // activated fires only on a user choice, so the code is recorded only when the user picks
        // an option.
        connect(finishing_, &QComboBox::activated, this, [this](int index) {
            finCode_ = finishing_->itemData(index).toString();
            refresh();
        });
        v->addWidget(finishing_);
    }
    column->addWidget(finishingRow_);

    titleRow_ = new QWidget(this);
    {
        auto* v = new QVBoxLayout(titleRow_);
        v->setContentsMargins(0, 0, 0, 0);
        v->addWidget(
            VP::plainLabel(l10n::tr(QStringLiteral("o.new.extraName")), 12, QFont::DemiBold, VP::muted));
        title_ = new QLineEdit(titleRow_);
        title_->setObjectName(QStringLiteral("extra-dlg-name"));
        // Every edit of the name or the amount re-runs refresh, so the Save button's enabled state
        // follows the inputs as they are typed.
        connect(title_, &QLineEdit::textChanged, this, &ExtraDialog::refresh);
        v->addWidget(title_);
    }
    column->addWidget(titleRow_);

    column->addWidget(
        VP::plainLabel(l10n::tr(QStringLiteral("o.new.extraAmount")), 12, QFont::DemiBold, VP::muted, this));
    auto* amountRow = new QHBoxLayout;
    amount_ = new QLineEdit(this);
    amount_->setObjectName(QStringLiteral("extra-dlg-amount"));
    amount_->setAlignment(Qt::AlignRight);
    connect(amount_, &QLineEdit::textChanged, this, &ExtraDialog::refresh);
    // Enter in the amount field calls save directly, even while the Save button is disabled; save
    // checks valid() itself for this reason.
    connect(amount_, &QLineEdit::returnPressed, this, &ExtraDialog::save);
    amountRow->addWidget(amount_, 1);
    amountRow->addWidget(
        VP::plainLabel(l10n::tr(QStringLiteral("o.new.extraSom")), 14, QFont::Normal, VP::muted, this));
    column->addLayout(amountRow);

    isProfit_ = checkLine(l10n::tr(QStringLiteral("o.new.extraIsProfit")),
                          l10n::tr(QStringLiteral("o.new.extraIsProfitHint")),
                          QStringLiteral("extra-dlg-profit"), this, column);
    // Checking one kind clears the other. The cleared box's own toggled handler then runs refresh
    // too.
    connect(isProfit_, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            isFin_->setChecked(false);
        refresh();
    });
    auto* finBlock = new QVBoxLayout;
    isFin_ = checkLine(l10n::tr(QStringLiteral("o.new.extraIsFin")),
                       l10n::tr(QStringLiteral("o.new.extraIsFinHint")), QStringLiteral("extra-dlg-isfin"),
                       this, finBlock);
    column->addLayout(finBlock);
    connect(isFin_, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            isProfit_->setChecked(false);
        refresh();
    });
    // Without finishing options the agreed-price kind cannot be chosen, so its checkbox and its
    // hint are hidden. The hint is item 1 of finBlock because checkLine adds it after the
    // checkbox.
    if (options_.isEmpty()) {
        isFin_->hide();
        finBlock->itemAt(1)->widget()->hide();
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(l10n::tr(QStringLiteral("o.new.extraCancel")), this);
    cancel->setObjectName(QStringLiteral("extra-dlg-cancel"));
    cancel->setFlat(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    saveButton_ = new QPushButton(l10n::tr(QStringLiteral("o.new.extraSave")), this);
    saveButton_->setObjectName(QStringLiteral("extra-dlg-save"));
    saveButton_->setAutoDefault(false);
    VP::makeFilled(saveButton_);
    connect(saveButton_, &QPushButton::clicked, this, &ExtraDialog::save);
    buttons->addWidget(saveButton_);
    column->addLayout(buttons);
    // The first refresh sets the row visibility and the Save state before the dialog is shown: the
    // name row is visible and the finishing row hidden.
    refresh();
    title_->setFocus();
}

bool ExtraDialog::valid() const {
    return extraDialogValid(isProfit_->isChecked(), isFin_->isChecked(), finCode_, title_->text(),
                            amount_->text());
}

void ExtraDialog::refresh() {
    finishingRow_->setVisible(isFin_->isChecked());
    titleRow_->setVisible(!isFin_->isChecked() && !isProfit_->isChecked());
    saveButton_->setEnabled(valid());
}

void ExtraDialog::save() {
    // Guards the returnPressed path, which bypasses the disabled button.
    if (!valid())
        return;
    ExtraDialogResult r;
    r.amount = cleanAmount(amount_->text());
    // A profit line always gets the translated markup name and ignores the name field. The other
    // two kinds use the trimmed name field, and a finishing line carries its code after "fin:".
    if (isProfit_->isChecked()) {
        r.kind = QStringLiteral("profit");
        r.name = l10n::tr(QStringLiteral("o.new.markup"));
    } else if (isFin_->isChecked()) {
        r.kind = QStringLiteral("fin:") + *finCode_;
        r.name = title_->text().trimmed();
    } else {
        r.kind = QStringLiteral("extra");
        r.name = title_->text().trimmed();
    }
    result_ = r;
    accept();
}
