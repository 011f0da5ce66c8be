/*
 * Shows the sign-in page and runs one sign-in at a time. A wide page shows BrandPanel on the left
 * beside the form. Below wideWidth the panel is hidden and a smaller mark sits above the form,
 * while resizeEvent keeps the language picker floating at the top right. submit() trims the login,
 * sends it with the password through Auth, shows an ApiException's message in the error strip and
 * emits signedIn with a returned user. busy_ marks a request in flight, and submit() ignores calls
 * until it clears.
 */
#include "app/ui/login_screen.h"

#include "core/api_exception.h"
#include "core/app_config.h"
#include "core/auth.h"
#include "l10n/l10n.h"
#include "ui/brand_mark.h"
#include "ui/busy_button.h"
#include "ui/lang_picker.h"
#include "ui/line_icons.h"
#include "ui/text_field.h"
#include "ui/theme.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Upper bound on the form column's width, and the language picker's distance from the page's top
// and right edges.
constexpr int kFormWidth = 380;
constexpr int kPickerInset = 20;

// The left half of the wide page: the brand gradient with the mark, name and tag line.
class BrandPanel : public QWidget {
public:
    explicit BrandPanel(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("brand-panel"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(40, 40, 40, 40);
        layout->setSpacing(0);
        // Equal stretches above and below centre the mark, name and tag line vertically.
        layout->addStretch(1);
        auto* mark = new BrandMark(96, this);
        // The shadow under the mark, blurred 36 and dropped 10 down, reads as a glow on the
        // gradient.
        auto* glow = new QGraphicsDropShadowEffect(mark);
        glow->setBlurRadius(36);
        glow->setOffset(0, 10);
        glow->setColor(QColor(24, 12, 90, 110));
        mark->setGraphicsEffect(glow);
        layout->addWidget(mark, 0, Qt::AlignHCenter);
        layout->addSpacing(26);

        auto* name = new QLabel(QString::fromLatin1(BuildInfo::displayName), this);
        name->setFont(VP::font(40, QFont::Black));
        // The letter spacing is set on the font read back from the label, so the family, size and
        // weight from VP::font stay.
        QFont nameFont = name->font();
        nameFont.setLetterSpacing(QFont::AbsoluteSpacing, 2.0);
        name->setFont(nameFont);
        name->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
        name->setAlignment(Qt::AlignCenter);
        layout->addWidget(name);
        layout->addSpacing(10);

        auto* tagline = new QLabel(l10n::tr(QStringLiteral("login.brand")), this);
        tagline->setObjectName(QStringLiteral("login-brand"));
        tagline->setTextFormat(Qt::PlainText);
        tagline->setFont(VP::font(17, QFont::Medium));
        tagline->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 217); background: transparent;"));
        tagline->setAlignment(Qt::AlignCenter);
        tagline->setWordWrap(true);
        layout->addWidget(tagline);
        layout->addStretch(1);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.fillRect(rect(), VP::brandGradient(rect()));
        // Two faint discs give the flat gradient some depth.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 16));
        // Sizes follow the panel. At 600 by 800 the first disc is centred at (570, 64) with radius
        // 252, and the second at (30, 800) with radius 300, half below the panel and clipped.
        p.drawEllipse(QPointF(width() * 0.95, height() * 0.08), width() * 0.42, width() * 0.42);
        p.setBrush(QColor(255, 255, 255, 10));
        p.drawEllipse(QPointF(width() * 0.05, height() * 1.0), width() * 0.5, width() * 0.5);
    }
};

} // namespace

LoginScreen::LoginScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("login-screen"));
    setAttribute(Qt::WA_StyledBackground, false);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    brandPanel_ = new BrandPanel(this);
    // The brand panel and the scroll area both have stretch 1, so they split the width evenly
    // while both show. When the page is narrow the panel is hidden and the scroll area takes it
    // all.
    row->addWidget(brandPanel_, 1);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("login-scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width and the horizontal bar is off, so the form only
    // ever scrolls vertically.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea#login-scroll, QWidget#login-scroll-content"
                                         " { background: transparent; }"));
    row->addWidget(scroll, 1);

    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("login-scroll-content"));
    scroll->setWidget(content);
    auto* outer = new QVBoxLayout(content);
    outer->setContentsMargins(32, 64, 32, 24);
    // The two stretches centre the form vertically when there is room; when there is not, the
    // scroll area scrolls.
    outer->addStretch(1);
    auto* centre = new QHBoxLayout();
    outer->addLayout(centre);
    outer->addStretch(1);

    auto* column = new QWidget(content);
    column->setObjectName(QStringLiteral("login-form"));
    column->setMaximumWidth(kFormWidth);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    centre->addStretch(1);
    // With stretch 100 the column takes the free width until it reaches kFormWidth, and the two
    // stretch-1 spacers share the rest. Content 800 wide less 64 of margins leaves 736: the column
    // gets 380 and each side 178.
    centre->addWidget(column, 100);
    centre->addStretch(1);

    auto* form = new QVBoxLayout(column);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(0);

    narrowMark_ = new BrandMark(64, column);
    form->addWidget(narrowMark_, 0, Qt::AlignHCenter);
    form->addSpacing(24);

    auto* title = new QLabel(l10n::tr(QStringLiteral("login.title")), column);
    title->setObjectName(QStringLiteral("login-title"));
    title->setFont(VP::font(28, QFont::Bold));
    title->setTextFormat(Qt::PlainText);
    form->addWidget(title);
    form->addSpacing(6);

    auto* subtitle = new QLabel(l10n::tr(QStringLiteral("login.subtitle")), column);
    subtitle->setObjectName(QStringLiteral("login-subtitle"));
    subtitle->setFont(VP::font(14));
    subtitle->setTextFormat(Qt::PlainText);
    subtitle->setWordWrap(true);
    subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(VP::muted.name()));
    form->addWidget(subtitle);
    form->addSpacing(26);

    loginField_ = new VpTextField(column);
    loginField_->setObjectName(QStringLiteral("login-field"));
    loginField_->setLabel(l10n::tr(QStringLiteral("login.login")));
    loginField_->setLeadingIcon(LineIcon::person);
    loginField_->setFont(VP::font(15));
    form->addWidget(loginField_);
    form->addSpacing(12);

    passwordField_ = new VpTextField(column);
    passwordField_->setObjectName(QStringLiteral("password-field"));
    passwordField_->setLabel(l10n::tr(QStringLiteral("login.password")));
    passwordField_->setLeadingIcon(LineIcon::padlock);
    passwordField_->setFont(VP::font(15));
    // Tells input methods that the text is hidden and sensitive and should not be predicted.
    passwordField_->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    // The eye is the field's own trailing button; each click flips passwordHidden_.
    eyeButton_ = passwordField_->trailingButton();
    eyeButton_->setObjectName(QStringLiteral("password-eye"));
    connect(eyeButton_, &QToolButton::clicked, this, [this] { setPasswordHidden(!passwordHidden_); });
    form->addWidget(passwordField_);

    // The error strip, shown only while there is a message.
    errorStrip_ = new QWidget(column);
    errorStrip_->setObjectName(QStringLiteral("login-error"));
    auto* stripOuter = new QVBoxLayout(errorStrip_);
    // The 14 top margin is inside the strip, so hiding the strip removes the gap above it too.
    stripOuter->setContentsMargins(0, 14, 0, 0);
    auto* box = new QFrame(errorStrip_);
    box->setObjectName(QStringLiteral("login-error-box"));
    box->setStyleSheet(QStringLiteral("QFrame#login-error-box { background: %1; border-radius: 10px; }")
                           .arg(VP::errorBackground.name()));
    stripOuter->addWidget(box);
    auto* stripRow = new QHBoxLayout(box);
    stripRow->setContentsMargins(12, 10, 12, 10);
    stripRow->setSpacing(10);
    auto* icon = new QLabel(box);
    // Rendered once, at the device pixel ratio the page has at construction.
    icon->setPixmap(lineIcon(LineIcon::alertCircle, VP::error).pixmap(QSize(18, 18), devicePixelRatioF()));
    icon->setFixedSize(18, 18);
    stripRow->addWidget(icon, 0, Qt::AlignTop);
    errorText_ = new QLabel(box);
    errorText_->setObjectName(QStringLiteral("login-error-text"));
    errorText_->setTextFormat(Qt::PlainText);
    errorText_->setWordWrap(true);
    errorText_->setFont(VP::font(13, QFont::Medium));
    errorText_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(VP::error.name()));
    errorText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    stripRow->addWidget(errorText_, 1);
    errorStrip_->hide();
    form->addWidget(errorStrip_);
    form->addSpacing(22);

    submitButton_ = new BusyButton(l10n::tr(QStringLiteral("login.submit")), column);
    submitButton_->setObjectName(QStringLiteral("login-submit"));
    submitButton_->setFont(VP::font(15, QFont::DemiBold));
    // Return in either field reaches submit() through the returnPressed connections below.
    submitButton_->setAutoDefault(false);
    VP::makeFilled(submitButton_);
    form->addWidget(submitButton_);
    form->addSpacing(26);

    auto* version = new QLabel(QStringLiteral("%1 v%2").arg(QString::fromLatin1(BuildInfo::displayName),
                                                            QString::fromLatin1(AppConfig::version)),
                               column);
    version->setObjectName(QStringLiteral("login-version"));
    version->setFont(VP::font(12));
    version->setAlignment(Qt::AlignCenter);
    version->setStyleSheet(QStringLiteral("color: %1;").arg(VP::muted.name()));
    form->addWidget(version);

    // The picker is in no layout: resizeEvent places it over the top-right corner and raises it
    // above the row.
    langPicker_ = new LangPicker(this);
    langPicker_->raise();

    // Three ways in and one path: submit() drops any call while a request is running.
    connect(submitButton_, &QPushButton::clicked, this, [this] { submit(); });
    connect(loginField_, &QLineEdit::returnPressed, this, [this] { submit(); });
    connect(passwordField_, &QLineEdit::returnPressed, this, [this] { submit(); });

    setTabOrder(loginField_, passwordField_);
    setTabOrder(passwordField_, submitButton_);
    setPasswordHidden(true);
    // Sets the wide or narrow state for the size at construction; resizeEvent corrects it once the
    // page has its real size.
    updateLayoutForWidth();
    loginField_->setFocus();
}

LoginScreen::~LoginScreen() = default;

bool LoginScreen::isWide() const {
    // Exactly at wideWidth the page already counts as wide.
    return width() >= wideWidth;
}

void LoginScreen::updateLayoutForWidth() {
    const bool wide = isWide();
    brandPanel_->setVisible(wide);
    narrowMark_->setVisible(!wide);
}

void LoginScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateLayoutForWidth();
    // Right-aligned at the inset: a page 1000 wide with a 120 by 32 hint places the picker at x =
    // 860, y = 20.
    const QSize hint = langPicker_->sizeHint();
    langPicker_->setGeometry(width() - hint.width() - kPickerInset, kPickerInset, hint.width(),
                             hint.height());
    langPicker_->raise();
}

void LoginScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), VP::pageBackground);
}

void LoginScreen::setBusy(bool busy) {
    // busy_ is the flag submit() checks, kept in step with the button's busy state.
    busy_ = busy;
    submitButton_->setBusy(busy);
}

void LoginScreen::setError(std::optional<QString> message) {
    error_ = std::move(message);
    // An empty string still shows the strip, because only a missing value hides it.
    errorText_->setText(error_.value_or(QString()));
    errorStrip_->setVisible(error_.has_value());
}

void LoginScreen::setPasswordHidden(bool hidden) {
    passwordHidden_ = hidden;
    passwordField_->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
    // A crossed-out eye while the text is hidden, an open eye while it is shown.
    eyeButton_->setIcon(lineIcon(hidden ? LineIcon::eyeOff : LineIcon::eye, VP::iconGrey));
    // The tool tip names what a click will do, so hidden text offers to show the password.
    eyeButton_->setToolTip(
        l10n::tr(hidden ? QStringLiteral("login.showPassword") : QStringLiteral("login.hidePassword")));
}

QCoro::Task<> LoginScreen::submit() {
    // A second submit while one is in flight returns at once.
    if (busy_)
        co_return;
    const QString login = loginField_->text().trimmed();
    // The password goes as typed (never trimmed); this copy is handed over and not kept here.
    QString password = passwordField_->text();
    // Empty fields leave the page as it is, with no error shown.
    if (login.isEmpty() || password.isEmpty())
        co_return;

    setBusy(true);
    // An earlier message goes away as the new attempt starts.
    setError(std::nullopt);
    QPointer<LoginScreen> self(this);
    std::optional<QJsonObject> user;
    std::optional<QString> failure;
    try {
        user = co_await Auth::instance().login(login, std::move(password));
    } catch (const ApiException& e) {
        failure = e.message();
    } catch (...) {
        // Anything else is not the sign-in's to explain; the page just becomes usable again.
    }
    password.clear();
    // The page may be destroyed while the request runs, so after that none of its members are
    // touched.
    if (!self)
        co_return;
    setBusy(false);
    if (failure) {
        setError(failure);
        co_return;
    }
    // With neither a failure nor a user, the page only becomes usable again; signedIn fires only
    // with a user object.
    if (user)
        Q_EMIT signedIn(*user);
}
