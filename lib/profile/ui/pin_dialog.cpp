/*
 * Provides a modal dialog that sets, changes or removes the PIN kept by the Lock singleton. The
 * mode decides which fields exist: set has new and repeat, change has all three, and remove has
 * only current. The OK button calls submit, which checks the input in order, writes to the Lock,
 * and lets the dialog close only when it returns true. Errors go to one shared label below the
 * fields.
 */
#include "profile/ui/pin_dialog.h"

#include "core/lock.h"
#include "l10n/l10n.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

PinDialog::PinDialog(Mode mode, QWidget* parent) : QDialog(parent), mode_(mode) {
    setObjectName(QStringLiteral("pin-dialog"));
    setModal(true);
    // The same key serves as the window title and the in-dialog heading.
    const QString titleKey = mode == Mode::set      ? QStringLiteral("set.pin.set")
                             : mode == Mode::change ? QStringLiteral("set.pin.change")
                                                    : QStringLiteral("set.pin.remove");
    setWindowTitle(l10n::tr(titleKey));
    setMinimumWidth(380);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 20);
    column->setSpacing(14);
    auto* title = new QLabel(l10n::tr(titleKey), this);
    title->setFont(VP::font(18, QFont::Bold));
    column->addWidget(title);

    fields_ = new QVBoxLayout;
    fields_->setSpacing(10);
    column->addLayout(fields_);
    // The current-PIN field exists only for change and remove, so current_ stays null in set mode.
    if (mode != Mode::set)
        current_ = addField(l10n::tr(QStringLiteral("set.pin.current")), QStringLiteral("pin-current"));
    if (mode != Mode::remove) {
        new_ = addField(l10n::tr(QStringLiteral("set.pin.new")), QStringLiteral("pin-new"));
        repeat_ = addField(l10n::tr(QStringLiteral("set.pin.repeat")), QStringLiteral("pin-repeat"));
    }

    error_ = new QLabel(this);
    error_->setObjectName(QStringLiteral("pin-error"));
    error_->setTextFormat(Qt::PlainText);
    error_->setWordWrap(true);
    error_->setStyleSheet(QStringLiteral("color: #DC2626;"));
    error_->hide();
    column->addWidget(error_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(l10n::tr(QStringLiteral("c.cancelShort")), this);
    cancel->setObjectName(QStringLiteral("pin-cancel"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    auto* ok = new QPushButton(
        l10n::tr(mode == Mode::remove ? QStringLiteral("set.pin.remove") : QStringLiteral("c.save")), this);
    ok->setObjectName(QStringLiteral("pin-ok"));
    ok->setDefault(true);
    if (mode == Mode::remove)
        ok->setStyleSheet(QStringLiteral("QPushButton { background: #DC2626; color: white; border: none;"
                                         " border-radius: 10px; padding: 8px 18px; font-weight: 600; }"));
    else
        VP::makeFilled(ok);
    // The dialog closes only when submit reports success; on failure it stays open showing the
    // error.
    connect(ok, &QPushButton::clicked, this, [this] {
        if (submit())
            accept();
    });
    buttons->addWidget(ok);
    column->addLayout(buttons);
}

QLineEdit* PinDialog::addField(const QString& label, const QString& name) {
    auto* caption = new QLabel(label, this);
    caption->setStyleSheet(QStringLiteral("color: #5A6478;"));
    fields_->addWidget(caption);
    auto* field = new QLineEdit(this);
    field->setObjectName(name);
    field->setEchoMode(QLineEdit::Password);
    // The validator accepts only digits, and no more than six; non-digit keystrokes are rejected
    // as they are typed.
    field->setMaxLength(Lock::maxDigits);
    field->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), field));
    field->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    fields_->addWidget(field);
    return field;
}

QString PinDialog::errorText() const {
    return error_->isVisible() || !error_->text().isEmpty() ? error_->text() : QString();
}

void PinDialog::setError(const QString& text) {
    error_->setText(text);
    error_->setVisible(!text.isEmpty());
}

// Checks run in order: the current PIN, then the new PIN's form, then the repeat. The first
// failure sets the message, moves focus to the field concerned and stops. A wrong current PIN also
// empties that field.
bool PinDialog::submit() {
    Lock& lock = Lock::instance();
    if (current_ && !lock.verify(current_->text())) {
        setError(l10n::tr(QStringLiteral("pin.wrong")));
        current_->clear();
        current_->setFocus();
        return false;
    }
    // Remove mode returns here because new_ and repeat_ are null in that mode. Clearing the lock
    // needs only the verified current PIN.
    if (mode_ == Mode::remove) {
        lock.clear();
        setError({});
        return true;
    }
    if (!Lock::isValidPin(new_->text())) {
        setError(l10n::tr(QStringLiteral("set.pin.invalid")));
        new_->setFocus();
        return false;
    }
    // A mismatch empties only the repeat field, so the user retypes just the confirmation.
    if (new_->text() != repeat_->text()) {
        setError(l10n::tr(QStringLiteral("set.pin.mismatch")));
        repeat_->clear();
        repeat_->setFocus();
        return false;
    }
    // If the Lock refuses to store the PIN, the same message as for an invalid PIN is shown.
    if (!lock.setPin(new_->text())) {
        setError(l10n::tr(QStringLiteral("set.pin.invalid")));
        return false;
    }
    setError({});
    return true;
}
