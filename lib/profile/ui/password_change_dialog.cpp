/*
 * Provides a modal dialog that changes the account password through HttpSettingsApi. The three
 * inputs and their error labels are stored in two maps under the names "current", "next" and
 * "confirm", and every later lookup uses those names. submit runs local validation first. If that
 * passes, it marks the dialog busy and starts a coroutine for the request. The coroutine turns
 * server refusals into field errors or a banner, or closes the dialog with an outcome. show reads
 * that outcome after exec returns.
 */
#include "profile/ui/password_change_dialog.h"

#include "core/api_exception.h"
#include "l10n/l10n.h"
#include "profile/profile_validation.h"
#include "profile/settings_api.h"
#include "profile/ui/profile_icons.h"
#include "ui/busy_button.h"
#include "ui/line_icons.h"
#include "ui/theme.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Translates a key given as a C string literal.
QString txtPw(const char* key) {
    return l10n::tr(QLatin1String(key));
}

const QColor kDarkPw(0x1A, 0x22, 0x33);
const QColor kGreyPw(0x8A, 0x94, 0xA6);

// Maps a strength score to a colour: 0 or 1 is red, 2 is amber, 3 is blue, and anything higher is
// green.
QColor strengthColorPw(int score) {
    if (score <= 1)
        return QColor(0xDC, 0x26, 0x26);
    if (score == 2)
        return QColor(0xD9, 0x77, 0x06);
    if (score == 3)
        return QColor(0x1F, 0x5F, 0xE0);
    return QColor(0x16, 0xA3, 0x4A);
}

} // namespace

// The api reference is stored, not copied, so it must stay alive while a request is running.
PasswordChangeDialog::PasswordChangeDialog(HttpSettingsApi& api, QWidget* parent)
    : QDialog(parent), api_(api) {
    setObjectName(QStringLiteral("password-dialog"));
    setWindowTitle(txtPw("set.pw.title"));
    setModal(true);
    setMinimumWidth(420);
    setMaximumWidth(460);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(22, 20, 22, 18);
    v->setSpacing(10);
    auto* head = new QHBoxLayout;
    auto* icon = new QLabel;
    icon->setPixmap(profileIcon(ProfileIcon::key, VP::primary).pixmap(QSize(22, 22)));
    head->addWidget(icon);
    head->addWidget(VP::plainLabel(txtPw("set.pw.title"), 18, QFont::Bold, kDarkPw), 1);
    v->addLayout(head);

    // Each passwordField call registers its edit and error label under the given name. The
    // connections further down look them up by those names, so they have to come after these
    // calls.
    v->addWidget(passwordField(QStringLiteral("current"), txtPw("set.pw.current"), {}));
    v->addWidget(passwordField(QStringLiteral("next"), txtPw("set.pw.new"), txtPw("set.pw.policy")));
    meter_ = new QWidget;
    auto* ml = new QHBoxLayout(meter_);
    ml->setContentsMargins(0, 0, 0, 0);
    ml->setSpacing(6);
    // There are always four bars; refreshStrength colours the first score of them.
    for (int i = 0; i < 4; ++i) {
        auto* bar = new QWidget;
        bar->setFixedHeight(5);
        bars_ << bar;
        ml->addWidget(bar, 1);
    }
    strengthLabel_ = new QLabel;
    strengthLabel_->setObjectName(QStringLiteral("pw-strength"));
    strengthLabel_->setFont(VP::font(12, QFont::DemiBold));
    ml->addWidget(strengthLabel_);
    v->addWidget(meter_);
    v->addWidget(passwordField(QStringLiteral("confirm"), txtPw("set.pw.confirm"), {}));

    logoutOthers_ = new QCheckBox(txtPw("set.pw.logoutOthers"));
    logoutOthers_->setObjectName(QStringLiteral("pw-logout-others"));
    // Other sessions are signed out unless the user clears this box.
    logoutOthers_->setChecked(true);
    v->addWidget(logoutOthers_);
    auto* hint = VP::plainLabel(txtPw("set.pw.logoutOthersHint"), 12, QFont::Normal, kGreyPw);
    hint->setWordWrap(true);
    hint->setContentsMargins(26, 0, 0, 0);
    v->addWidget(hint);

    banner_ = VP::plainLabel({}, 13, QFont::Medium, VP::error);
    banner_->setObjectName(QStringLiteral("pw-banner"));
    banner_->setWordWrap(true);
    banner_->setStyleSheet(
        QStringLiteral("QLabel { background: #FEE2E2; border-radius: 10px; padding: 8px 12px; }"));
    // The banner stays hidden until a server refusal cannot be tied to a field.
    banner_->hide();
    v->addWidget(banner_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = new QPushButton(txtPw("c.cancel"));
    cancel_->setObjectName(QStringLiteral("pw-cancel"));
    // This goes through the overridden reject, so Cancel does nothing while a request is running.
    connect(cancel_, &QPushButton::clicked, this, &PasswordChangeDialog::reject);
    buttons->addWidget(cancel_);
    save_ = new BusyButton(txtPw("c.save"));
    save_->setObjectName(QStringLiteral("pw-submit"));
    save_->setIcon(lineIcon(LineIcon::check, Qt::white));
    VP::makeFilled(save_);
    connect(save_, &QPushButton::clicked, this, &PasswordChangeDialog::submit);
    buttons->addWidget(save_);
    v->addLayout(buttons);

    connect(fields_.value(QStringLiteral("next")), &QLineEdit::textChanged, this,
            &PasswordChangeDialog::refreshStrength);
    // Enter in the confirm field submits unless a request is already running. Enter in the first
    // two fields only moves focus down the form.
    connect(fields_.value(QStringLiteral("confirm")), &QLineEdit::returnPressed, this, [this] {
        if (!busy_)
            submit();
    });
    connect(fields_.value(QStringLiteral("current")), &QLineEdit::returnPressed, this,
            [this] { fields_.value(QStringLiteral("next"))->setFocus(); });
    connect(fields_.value(QStringLiteral("next")), &QLineEdit::returnPressed, this,
            [this] { fields_.value(QStringLiteral("confirm"))->setFocus(); });
    // The first call hides the meter, because the new-password field is still empty.
    refreshStrength();
    fields_.value(QStringLiteral("current"))->setFocus();
}

QWidget* PasswordChangeDialog::passwordField(const QString& name, const QString& label,
                                             const QString& helper) {
    auto* box = new QWidget;
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    v->addWidget(VP::plainLabel(label + QStringLiteral(" *"), 13, QFont::DemiBold, kDarkPw));
    auto* edit = new QLineEdit;
    edit->setObjectName(QStringLiteral("pw-") + name);
    edit->setEchoMode(QLineEdit::Password);
    edit->setMinimumHeight(40);
    edit->addAction(lineIcon(LineIcon::padlock, kGreyPw), QLineEdit::LeadingPosition);
    QAction* eye = edit->addAction(lineIcon(LineIcon::eye, kGreyPw), QLineEdit::TrailingPosition);
    eye->setToolTip(txtPw("set.pw.show"));
    // Switches between hidden and shown text, and swaps the icon and tooltip so they offer the
    // opposite action. The edit is the context object, so the connection ends when the edit is
    // destroyed.
    connect(eye, &QAction::triggered, edit, [edit, eye] {
        const bool reveal = edit->echoMode() == QLineEdit::Password;
        edit->setEchoMode(reveal ? QLineEdit::Normal : QLineEdit::Password);
        eye->setIcon(lineIcon(reveal ? LineIcon::eyeOff : LineIcon::eye, kGreyPw));
        eye->setToolTip(l10n::tr(reveal ? QStringLiteral("set.pw.hide") : QStringLiteral("set.pw.show")));
    });
    v->addWidget(edit);
    auto* error = VP::plainLabel({}, 12, QFont::Normal, VP::error);
    error->setObjectName(QStringLiteral("pw-error-") + name);
    error->setWordWrap(true);
    error->hide();
    v->addWidget(error);
    if (!helper.isEmpty())
        v->addWidget(VP::plainLabel(helper, 12, QFont::Normal, kGreyPw));
    // textEdited fires only for typing, not for setText. Editing a field therefore clears that
    // field's own error and leaves the other fields' errors alone.
    connect(edit, &QLineEdit::textEdited, this, [this, name] {
        if (QLabel* e = errorLabels_.value(name); e && e->isVisible()) {
            e->clear();
            e->hide();
            VP::setFieldError(fields_.value(name), false);
        }
    });
    fields_.insert(name, edit);
    errorLabels_.insert(name, error);
    return box;
}

// Returns the label text even when the label is hidden. setErrors empties the labels of fields
// without an error, so those give an empty string, and so does an unknown name.
QString PasswordChangeDialog::fieldError(const QString& name) const {
    const QLabel* e = errorLabels_.value(name);
    return e ? e->text() : QString();
}

QString PasswordChangeDialog::generalError() const {
    return banner_->isVisible() ? banner_->text() : QString();
}

// Example: a score of 2 paints the first two bars amber and the last two #E5E8EE, and sets the
// caption to the translation of "set.pw.s2". A score of 0 leaves every bar uncoloured.
void PasswordChangeDialog::refreshStrength() {
    const QString next = fields_.value(QStringLiteral("next"))->text();
    meter_->setVisible(!next.isEmpty());
    const int score = passwordStrength(next);
    const QColor color = strengthColorPw(score);
    for (int i = 0; i < bars_.size(); ++i)
        bars_[i]->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;")
                                    .arg(i < score ? color.name() : QStringLiteral("#E5E8EE")));
    strengthLabel_->setText(l10n::tr(QStringLiteral("set.pw.s%1").arg(score)));
    VP::setTextColor(strengthLabel_, color);
}

// Walks every error label rather than the map. A field missing from errors is therefore cleared
// and its error mark removed. Keys in errors that match no label are ignored.
void PasswordChangeDialog::setErrors(const QMap<QString, QString>& errors) {
    for (auto it = errorLabels_.begin(); it != errorLabels_.end(); ++it) {
        const QString m = errors.value(it.key());
        it.value()->setText(m);
        it.value()->setVisible(!m.isEmpty());
        VP::setFieldError(fields_.value(it.key()), !m.isEmpty());
    }
}

// Only the save button, Cancel and the checkbox change here; the password fields stay editable.
void PasswordChangeDialog::setBusy(bool busy) {
    busy_ = busy;
    save_->setBusy(busy);
    cancel_->setEnabled(!busy);
    logoutOthers_->setEnabled(!busy);
}

// Escape also reaches this override, so the dialog cannot be closed while a request is running.
void PasswordChangeDialog::reject() {
    if (!busy_)
        QDialog::reject();
}

// A second call while busy returns at once. Otherwise local errors replace any earlier ones, and
// the old banner is hidden before anything is sent.
void PasswordChangeDialog::submit() {
    if (busy_)
        return;
    const QString current = fields_.value(QStringLiteral("current"))->text();
    const QString next = fields_.value(QStringLiteral("next"))->text();
    const QString confirm = fields_.value(QStringLiteral("confirm"))->text();
    const QMap<QString, QString> errors = validatePasswordChange(current, next, confirm);
    setErrors(errors);
    banner_->hide();
    if (!errors.isEmpty())
        return;
    setBusy(true);
    // The QPointer lets the coroutine detect that the dialog was destroyed while the request was
    // running.
    QPointer<PasswordChangeDialog> self(this);
    HttpSettingsApi* api = &api_;
    const bool logoutOthers = logoutOthers_->isChecked();
    // The coroutine is a lambda with no captures that takes its inputs as value parameters.
    // Parameters are copied into the coroutine frame, whereas captures would belong to the
    // temporary lambda object, which is gone once the call returns. submit does not wait for the
    // task.
    [](QPointer<PasswordChangeDialog> self, HttpSettingsApi* api, QString current, QString next,
       bool logoutOthers) -> QCoro::Task<> {
        std::optional<ApiException> refusal;
        bool ok = false;
        try {
            co_await api->changePassword(current, next, logoutOthers);
            ok = true;
        } catch (const ApiException& e) {
            refusal = e;
        } catch (...) {
        }
        // If the dialog is gone, nothing is touched, not even the busy state.
        if (!self)
            co_return;
        self->setBusy(false);
        if (ok) {
            // The outcome is set before accept so that show() can read it once exec returns.
            self->outcome_ = Outcome::changed;
            self->accept();
            co_return;
        }
        if (!refusal)
            co_return;
        const QString code = refusal->code();
        QMap<QString, QString> server;
        // A wrong current password goes under the current field. Weak or reused passwords go under
        // the new field.
        if (code == QLatin1String("INVALID_CREDENTIALS")) {
            server.insert(QStringLiteral("current"), refusal->message());
        } else if (code == QLatin1String("WEAK_PASSWORD") || code == QLatin1String("PASSWORD_REUSED")) {
            server.insert(QStringLiteral("next"), refusal->message());
        } else if (code == QLatin1String("UNAUTHENTICATED")) {
            self->outcome_ = Outcome::signedOut;
            self->accept();
            co_return;
        } else if (code == QLatin1String("VALIDATION_FAILED")) {
            const QString c = refusal->fieldMessage(QStringLiteral("current_password"));
            const QString n = refusal->fieldMessage(QStringLiteral("new_password"));
            if (!c.isEmpty())
                server.insert(QStringLiteral("current"), c);
            if (!n.isEmpty())
                server.insert(QStringLiteral("next"), n);
            if (server.isEmpty()) {
                self->banner_->setText(refusal->message());
                self->banner_->show();
            }
        } else {
            self->banner_->setText(refusal->message());
            self->banner_->show();
        }
        // Also runs after banner-only refusals, with an empty map, which clears every earlier
        // field error.
        self->setErrors(server);
    }(self, api, current, next, logoutOthers);
}

// The dialog lives on the stack for the duration of exec. outcome_ is set only on the changed and
// signedOut paths, so a cancelled dialog returns none.
std::optional<PasswordChangeDialog::Outcome> PasswordChangeDialog::show(HttpSettingsApi& api,
                                                                        QWidget* parent) {
    PasswordChangeDialog dialog(api, parent);
    dialog.exec();
    return dialog.outcome();
}
