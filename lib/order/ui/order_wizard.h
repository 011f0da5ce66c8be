#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class OrderWizardState;
class QPushButton;
class QStackedWidget;
class WizardStepper;
class ModuleStepPage;
class NewOrderView;
class QLabel;

// The three-step new-order view (module, calculation, confirmation) with its footer. Built anew
// whenever the shell hands it a new preset module; while it exists it counts among the open
// wizards, so the self-updater installs nothing.
class OrderWizard : public QWidget {
    Q_OBJECT
public:
    // `initialModuleCode`: the module to select once the module list arrives (none: the first).
    // `onOrderCreated`: run once after an order was created and confirmed.
    OrderWizard(std::optional<QString> initialModuleCode, std::function<void()> onOrderCreated,
                QWidget* parent = nullptr);
    ~OrderWizard() override;

    const std::optional<QString>& initialModuleCode() const { return initialModuleCode_; }
    const std::function<void()>& onOrderCreated() const { return onOrderCreated_; }
    OrderWizardState* state() const { return state_; }

private:
    void refresh();
    QWidget* buildFooter();

    std::optional<QString> initialModuleCode_;
    std::function<void()> onOrderCreated_;
    OrderWizardState* state_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    ModuleStepPage* modulePage_ = nullptr;
    NewOrderView* calcPage_ = nullptr;
    QWidget* confirmPage_ = nullptr;
    WizardStepper* stepper_ = nullptr;
    QPushButton* backButton_ = nullptr;
    QPushButton* skipButton_ = nullptr;
    QPushButton* nextButton_ = nullptr;
    QPushButton* submitButton_ = nullptr;
};

// The step indicator: three numbered nodes joined by lines.
class WizardStepper : public QWidget {
    Q_OBJECT
public:
    explicit WizardStepper(QWidget* parent = nullptr);
    void setState(int step, bool moduleSkipped);
    int step() const { return step_; }
    QString label(int node) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int step_ = 0;
    bool skipped_ = false;
};
