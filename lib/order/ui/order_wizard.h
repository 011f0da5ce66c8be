#pragma once

#include "update/self_updater.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

// The three-step new-order view (module, calculation, confirmation). Built anew whenever the
// shell hands it a new preset module.
class OrderWizard : public QWidget {
    Q_OBJECT
public:
    // `initialModuleCode`: the module to select once the module list arrives (none: the first).
    // `onOrderCreated`: run once after an order was created and confirmed.
    OrderWizard(std::optional<QString> initialModuleCode, std::function<void()> onOrderCreated,
                QWidget* parent = nullptr);

    const std::optional<QString>& initialModuleCode() const { return initialModuleCode_; }
    const std::function<void()>& onOrderCreated() const { return onOrderCreated_; }

private:
    // Every wizard that exists keeps the self-updater from installing (no order is lost).
    OpenWizardGuard openWizard_;
    std::optional<QString> initialModuleCode_;
    std::function<void()> onOrderCreated_;
};
