#pragma once

#include <QJsonObject>
#include <QWidget>

#include <functional>

// The module catalogue view: pages of server modules with a detail pane from which a module is
// opened in the measurement workspace or selected for a new order.
class ModuleCatalogScreen : public QWidget {
    Q_OBJECT
public:
    // Receives the module record map shown in the detail pane.
    using ModuleAction = std::function<void(const QJsonObject&)>;

    ModuleCatalogScreen(ModuleAction onOpenInSinash, ModuleAction onSelectForOrder,
                        QWidget* parent = nullptr);

    const ModuleAction& onOpenInSinash() const { return onOpenInSinash_; }
    const ModuleAction& onSelectForOrder() const { return onSelectForOrder_; }

private:
    ModuleAction onOpenInSinash_;
    ModuleAction onSelectForOrder_;
};
