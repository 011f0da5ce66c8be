#pragma once

#include <QJsonObject>
#include <QWidget>

#include <functional>
#include <optional>

// The measurement workspace: measures a module's material use on the server's measurement engine.
// Built anew whenever the shell hands it a new module.
class SinashScreen : public QWidget {
    Q_OBJECT
public:
    // Receives the workspace's hand-off map ("module", "module_revision_id", ...).
    using UseInOrder = std::function<void(const QJsonObject&)>;

    SinashScreen(std::optional<QJsonObject> initialModule, UseInOrder onUseInOrder,
                 QWidget* parent = nullptr);

    const std::optional<QJsonObject>& initialModule() const { return initialModule_; }
    const UseInOrder& onUseInOrder() const { return onUseInOrder_; }

private:
    std::optional<QJsonObject> initialModule_;
    UseInOrder onUseInOrder_;
};
