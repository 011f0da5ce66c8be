#pragma once

#include "app/ui/pin_screen.h"
#include "orders/orders_jump.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class HeartbeatService;
class LoginScreen;
class MyOrdersController;
class ProfileController;
class QStackedLayout;
class QVariantAnimation;
class QVBoxLayout;

namespace shell_detail {
class Rail;
class TopBar;
} // namespace shell_detail

// The root page while a manager is signed in: a collapsible rail of ten views on the left, a top
// bar, and exactly one view. The shell builds each view from the part of the application that owns
// it and hands it the callbacks through which views reach each other. It owns the orders-list and
// profile controllers and the presence heartbeat for its whole life, starts the meeting-invitation
// and alert-call watchers after its first frame, and carries out the screen lock, sign-out and quit.
class ShellScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int viewCount = 10;
    static constexpr int railOpenWidth = 240;
    static constexpr int railClosedWidth = 68;
    static constexpr int railAnimationMs = 170;

    explicit ShellScreen(int initialIndex = 0, QWidget* parent = nullptr);
    ~ShellScreen() override;

    // The text key of a view's title (empty for an index outside 0..9).
    static QString titleKey(int index);
    // The view indices in the order the rail lists them.
    static const QList<int>& railOrder();
    // The avatar's initials: first letters of the first two words of "full_name" (else "username"),
    // upper-cased; "V" when there is no usable name.
    static QString initials(const std::optional<QJsonObject>& user);
    // A sign-in page that, once a manager has signed in, replaces itself by a new shell on view 0.
    static LoginScreen* makeLoginPage();

    int currentIndex() const { return index_; }
    // The view on screen (null while locked).
    QWidget* currentView() const { return view_; }
    bool isLocked() const { return locked_; }
    PinLockScreen* pinPage() const { return pinPage_; }
    bool isRailOpen() const { return railOpen_; }
    void setRailOpen(bool open);

    MyOrdersController* ordersController();
    ProfileController* profileController();
    HeartbeatService* heartbeat();

    const std::optional<QString>& wizardModuleCode() const { return wizardModuleCode_; }
    int wizardSeq() const { return wizardSeq_; }
    const std::optional<QJsonObject>& sinashModule() const { return sinashModule_; }
    int sinashSeq() const { return sinashSeq_; }

    // Chooses a view; choosing the current one again reloads it (orders, order progress,
    // meetings) or refreshes the dashboard (profile).
    void go(int index);
    // Locks the screen behind the PIN page; without a PIN, points the manager to Settings.
    void lock();
    // Stops the heartbeat and both watchers, drops the token and shows the sign-in page.
    QCoro::Task<> logout();
    // Asks before quitting; a confirmed quit flushes the preferences and ends the process.
    void confirmExit();

    // The quit question as a modal dialog: yes only for the red "Quit" button.
    static bool askQuit(QWidget* parent);

Q_SIGNALS:
    void viewChanged(int index);
    void lockedChanged(bool locked);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setIndex(int index, bool rebuild);
    void rebuildView();
    QWidget* buildView(int index);
    void refreshChrome();
    void startWatchers();
    void unlock();
    void stopServices();

    // Callbacks handed to the views.
    void onOrderCreated();
    void openOrders(const OrdersJump& jump);
    void useInOrder(const QJsonObject& handoff);
    void selectForOrder(const QJsonObject& module);
    void openInSinash(const QJsonObject& module);

    int index_;
    bool locked_ = false;
    bool railOpen_ = false;
    bool watchersScheduled_ = false;
    MyOrdersController* ordersCtl_ = nullptr;
    ProfileController* profileCtl_ = nullptr;
    HeartbeatService* heartbeat_ = nullptr;
    std::optional<QString> wizardModuleCode_;
    int wizardSeq_ = 0;
    std::optional<QJsonObject> sinashModule_;
    int sinashSeq_ = 0;

    QStackedLayout* root_ = nullptr;
    QWidget* frame_ = nullptr;
    shell_detail::Rail* rail_ = nullptr;
    shell_detail::TopBar* topBar_ = nullptr;
    QWidget* viewHost_ = nullptr;
    QVBoxLayout* viewLayout_ = nullptr;
    QPointer<QWidget> view_;
    QPointer<PinLockScreen> pinPage_;
};
