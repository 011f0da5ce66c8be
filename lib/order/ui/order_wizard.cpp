/*
 * Builds the three-page order wizard and its footer over an OrderWizardState, which it creates and
 * parents to itself. Each changed signal from the state restarts a single-shot timer with zero
 * interval. Several changes in one event-loop pass therefore lead to one refresh. That refresh
 * sets the stacked page, the stepper and the footer buttons from the state's step: 0 module, 1
 * calculation, 2 confirmation. Other state signals become toasts, the order-created callback and a
 * question about retrying. WizardStepper paints the step nodes from the step and whether the
 * module was skipped.
 */
#include "order/ui/order_wizard.h"

#include "l10n/l10n.h"
#include "order/order_wizard_state.h"
#include "order/ui/module_step_page.h"
#include "order/ui/new_order_view.h"
#include "order/ui/order_icons.h"
#include "order/wizard_services.h"
#include "ui/theme.h"
#include "ui/toast.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Diameter in pixels of each step circle. The connecting lines and the label boxes are placed from
// it.
constexpr int kNode = 30;

// When disabled, the button keeps the fill's hue lightened to 150 percent, so it looks faded
// rather than grey.
QString buttonStyle(const QColor& fill) {
    return QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 10px;"
                          " padding: 10px 18px; font-weight: 700; }"
                          "QPushButton:disabled { background: %2; }")
        .arg(fill.name(), fill.lighter(150).name());
}

} // namespace

OrderWizard::OrderWizard(std::optional<QString> initialModuleCode, std::function<void()> onOrderCreated,
                         QWidget* parent)
    : QWidget(parent), initialModuleCode_(std::move(initialModuleCode)),
      onOrderCreated_(std::move(onOrderCreated)) {
    // The state is a child of the wizard. Qt deletes it in QObject teardown, after the destructor
    // body has already deleted the pages.
    state_ = new OrderWizardState(initialModuleCode_, nullptr, nullptr, nullptr, this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    stack_ = new QStackedWidget(this);
    modulePage_ = new ModuleStepPage(state_, stack_);
    calcPage_ = new NewOrderView(state_->form(), stack_);
    confirmPage_ = new QWidget(stack_);
    confirmPage_->setObjectName(QStringLiteral("wizard-confirm-page"));
    {
        auto* l = new QVBoxLayout(confirmPage_);
        auto* hint =
            VP::plainLabel(l10n::tr(QStringLiteral("o.wiz.confirmPending")), 15, QFont::Normal, VP::muted);
        hint->setAlignment(Qt::AlignCenter);
        hint->setWordWrap(true);
        l->addWidget(hint);
    }
    // Adding the pages in this order gives them indices 0, 1 and 2, which refresh uses directly as
    // the step number.
    stack_->addWidget(modulePage_);
    stack_->addWidget(calcPage_);
    stack_->addWidget(confirmPage_);
    column->addWidget(stack_, 1);
    column->addWidget(VP::makeDivider(this));
    column->addWidget(buildFooter());

    auto* refreshTimer = new QTimer(this);
    refreshTimer->setSingleShot(true);
    refreshTimer->setInterval(0);
    connect(refreshTimer, &QTimer::timeout, this, &OrderWizard::refresh);
    // qOverload<> picks the no-argument QTimer::start. Three changed signals in one handler just
    // restart the timer three times and produce one refresh.
    connect(state_, &OrderWizardState::changed, refreshTimer, qOverload<>(&QTimer::start));
    connect(state_, &OrderWizardState::toast, this, [this](const QString& text, bool error) {
        Toast::show(this, text, error ? ToastType::error : ToastType::info);
    });
    connect(state_, &OrderWizardState::orderCreated, this, [this] {
        if (onOrderCreated_)
            onOrderCreated_();
    });
    connect(state_, &OrderWizardState::retryConfirmationNeeded, this, [this] {
        // QMessageBox::question runs a nested event loop in which the wizard can be deleted. The
        // QPointer becomes null in that case, so state_ is not touched.
        QPointer<OrderWizard> self(this);
        const auto answer = QMessageBox::question(this, l10n::tr(QStringLiteral("o.wiz.orderUnknownTitle")),
                                                  l10n::tr(QStringLiteral("o.wiz.orderUnknownAsk")));
        // Only a Yes answer submits again, and it passes true.
        if (self && answer == QMessageBox::Yes)
            state_->submit(true);
    });
    state_->start();
    // Called directly once, so the first paint already matches the started state without waiting
    // for the timer.
    refresh();
}

OrderWizard::~OrderWizard() {
    // The pages read the state while they are torn down: they go first.
    delete stack_;
    // refresh returns at once on a null stack_, so a refresh reached after this point does not
    // touch the deleted pages or the stepper.
    stack_ = nullptr;
}

QWidget* OrderWizard::buildFooter() {
    auto* footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("wizard-footer"));
    // Without auto-fill, the white Window colour set in the palette below would not be painted
    // behind the footer.
    footer->setAutoFillBackground(true);
    QPalette pal = footer->palette();
    pal.setColor(QPalette::Window, VP::white);
    footer->setPalette(pal);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(20, 10, 20, 10);
    row->setSpacing(12);

    backButton_ = new QPushButton(orderIcon(OrderIcon::arrowLeft, VP::text),
                                  l10n::tr(QStringLiteral("o.wiz.back")), footer);
    backButton_->setObjectName(QStringLiteral("wiz-back"));
    // The buttons call the state's slots directly. The footer holds no step logic and only mirrors
    // the state in refresh.
    connect(backButton_, &QPushButton::clicked, state_, &OrderWizardState::back);
    row->addWidget(backButton_);

    stepper_ = new WizardStepper(footer);
    row->addWidget(stepper_, 1);

    skipButton_ = new QPushButton(orderIcon(OrderIcon::skip, VP::text),
                                  l10n::tr(QStringLiteral("o.wiz.skipModule")), footer);
    skipButton_->setObjectName(QStringLiteral("wiz-skip-module"));
    connect(skipButton_, &QPushButton::clicked, state_, &OrderWizardState::skipToCalc);
    row->addWidget(skipButton_);

    nextButton_ = new QPushButton(footer);
    nextButton_->setObjectName(QStringLiteral("wiz-next"));
    nextButton_->setIcon(orderIcon(OrderIcon::arrowRight, VP::white));
    // Right-to-left direction puts the icon after the text, so the arrow trails the label.
    nextButton_->setLayoutDirection(Qt::RightToLeft);
    nextButton_->setStyleSheet(buttonStyle(VP::primary));
    connect(nextButton_, &QPushButton::clicked, state_, &OrderWizardState::next);
    row->addWidget(nextButton_);

    submitButton_ = new QPushButton(footer);
    submitButton_->setObjectName(QStringLiteral("wiz-submit"));
    submitButton_->setIcon(orderIcon(OrderIcon::check, VP::white));
    submitButton_->setStyleSheet(buttonStyle(VP::success));
    // The lambda calls submit with its default argument, unlike the retry path, which passes true.
    // Using state_ as the context ends the connection once the state is gone.
    connect(submitButton_, &QPushButton::clicked, state_, [this] { state_->submit(); });
    row->addWidget(submitButton_);
    return footer;
}

void OrderWizard::refresh() {
    if (!stack_)
        return;
    const int step = state_->step();
    stack_->setCurrentIndex(step);
    stepper_->setState(step, state_->moduleSkipped());
    // Back appears from step 1 on. It stays disabled while submitting or once an order exists, so
    // an order already created cannot be left by going back.
    backButton_->setVisible(step >= 1);
    backButton_->setEnabled(!state_->submitting() && !state_->hasOrder());
    skipButton_->setVisible(step == 0);
    // For example, step 1 shows Next with the confirm text, and step 2 hides it and shows the
    // submit button instead.
    nextButton_->setVisible(step <= 1);
    nextButton_->setText(
        l10n::tr(step == 0 ? QStringLiteral("o.wiz.nextCalc") : QStringLiteral("o.wiz.nextConfirm")));
    submitButton_->setVisible(step == 2);
    // The label is chosen first from attachDone, then from hasOrder, and otherwise falls back to
    // the plain confirm text.
    submitButton_->setText(l10n::tr(state_->attachDone() ? QStringLiteral("o.wiz.orderSaved")
                                    : state_->hasOrder() ? QStringLiteral("o.wiz.reattachDesign")
                                                         : QStringLiteral("o.wiz.confirmOrder")));
    const WizardConfirmation* confirmation = state_->confirmation();
    // A missing confirmation controller, one that is not ready, or one already confirmed all leave
    // submit disabled.
    const bool ready = confirmation && confirmation->isReady() && !confirmation->confirmed();
    submitButton_->setEnabled(!state_->submitting() && ready);
    modulePage_->refresh();
}

// ---------------------------------------------------------------------------------------------

WizardStepper::WizardStepper(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("wizard-stepper"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void WizardStepper::setState(int step, bool moduleSkipped) {
    // Skips the repaint when neither the step nor the skipped flag changed.
    if (step_ == step && skipped_ == moduleSkipped)
        return;
    step_ = step;
    skipped_ = moduleSkipped;
    update();
}

QString WizardStepper::label(int node) const {
    switch (node) {
    case 0:
        // The first node shows the skipped label only after the wizard has moved past step 0 with
        // the module skipped. At step 0 it keeps its normal label.
        return l10n::tr(skipped_ && step_ > 0 ? QStringLiteral("o.wiz.stepSkipped")
                                              : QStringLiteral("o.wiz.step2"));
    case 1:
        return l10n::tr(QStringLiteral("o.wiz.step1"));
    default:
        return l10n::tr(QStringLiteral("o.wiz.step3"));
    }
}

QSize WizardStepper::sizeHint() const {
    return {420, 52};
}

QSize WizardStepper::minimumSizeHint() const {
    return {200, 52};
}

void WizardStepper::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor green = VP::success;
    const QColor grey = VP::divider;
    const int n = 3;
    // Three equal slots with a node centred in each. For example, a width of 420 gives slot 140
    // and centres at 70, 210 and 350.
    const qreal slot = width() / qreal(n);
    const qreal cy = 4 + kNode / 2.0;
    // Lines between the nodes.
    for (int i = 0; i < n - 1; ++i) {
        // Each line starts and stops 4 px clear of the circles. At width 420, the first line runs
        // from 70 + 15 + 4 = 89 to 210 - 15 - 4 = 191, and turns green once step_ is greater than
        // its index.
        const qreal x1 = slot * (i + 0.5) + kNode / 2.0 + 4;
        const qreal x2 = slot * (i + 1.5) - kNode / 2.0 - 4;
        // Clamping to 0 keeps the width from going negative when a slot is narrower than kNode + 8
        // = 38 px, where x2 would fall before x1.
        p.fillRect(QRectF(x1, cy - 1, std::max<qreal>(0, x2 - x1), 2), step_ > i ? green : grey);
    }
    for (int i = 0; i < n; ++i) {
        const qreal cx = slot * (i + 0.5);
        const QRectF circle(cx - kNode / 2.0, 4, kNode, kNode);
        const bool done = i < step_;
        const bool current = i == step_;
        QColor fill = done ? green : current ? VP::primary : VP::skeleton;
        p.setPen(current ? Qt::NoPen : QPen(grey, 1));
        p.setBrush(fill);
        // Inset by half a pixel, so the 1 px outline stays inside the 30 px circle.
        p.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
        if (done) {
            // A 7 px inset leaves a 16 px check mark inside the 30 px circle.
            orderIcon(OrderIcon::check, VP::white).paint(&p, circle.adjusted(7, 7, -7, -7).toRect());
        } else {
            p.setPen(current ? VP::white : VP::muted);
            p.setFont(VP::font(13, QFont::Bold));
            p.drawText(circle, Qt::AlignCenter, QString::number(i + 1));
        }
        p.setPen(done ? green : current ? VP::primary : VP::muted);
        p.setFont(VP::font(12, done || current ? QFont::DemiBold : QFont::Normal));
        // The label box sits 2 px under the circle, narrowed by 2 px on each side. The text is
        // elided to that width, so long labels never spill into the next slot.
        const QRectF textBox(cx - slot / 2 + 2, 4 + kNode + 2, slot - 4, 16);
        p.drawText(textBox, Qt::AlignHCenter | Qt::AlignTop,
                   p.fontMetrics().elidedText(label(i), Qt::ElideRight, int(textBox.width())));
    }
}
