#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class HttpSettingsApi;
class SettingsController;
struct UserSession;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The settings page: interface language, the screen PIN and lock, sign-out and quit.
class SettingsView : public QWidget {
    Q_OBJECT
public:
    using Action = std::function<void()>;

    SettingsView(Action onLock, Action onLogout, Action onExit, QWidget* parent = nullptr);
    ~SettingsView() override;

    SettingsController* controller() const { return controller_; }

    const Action& onLock() const { return onLock_; }
    const Action& onLogout() const { return onLogout_; }
    const Action& onExit() const { return onExit_; }

    // Re-reads whether a PIN is set (after it was set, changed or removed).
    void refreshSecurity();

private:
    void openPinDialog(int mode);
    void changePassword();
    void revokeSession(const UserSession& session);
    void revokeOthers();
    bool confirm(const QString& title, const QString& text, const QString& ok);

    std::shared_ptr<HttpSettingsApi> api_;
    SettingsController* controller_ = nullptr;
    Action onLock_;
    Action onLogout_;
    Action onExit_;
    QLabel* pinState_ = nullptr;
    QLabel* lockHint_ = nullptr;
    QPushButton* lockButton_ = nullptr;
    QPushButton* pinSet_ = nullptr;
    QPushButton* pinChange_ = nullptr;
    QPushButton* pinRemove_ = nullptr;
};
