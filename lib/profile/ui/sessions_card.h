#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class SettingsController;
class QVBoxLayout;
struct UserSession;

// The devices signed in to the account, current first, with ending one session or all others.
// It rebuilds its body whenever the controller changes.
class SessionsCard : public QWidget {
    Q_OBJECT
public:
    using Revoke = std::function<void(const UserSession&)>;
    SessionsCard(SettingsController* controller, Revoke onRevoke, std::function<void()> onRevokeOthers,
                 QWidget* parent = nullptr);

    bool expanded() const { return expanded_; }

private:
    void rebuild();

    QPointer<SettingsController> controller_;
    Revoke onRevoke_;
    std::function<void()> onRevokeOthers_;
    QWidget* body_ = nullptr;
    QVBoxLayout* layout_ = nullptr;
    bool expanded_ = false;
};
