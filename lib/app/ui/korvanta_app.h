#pragma once

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class AppUpdateBanner;
class Navigator;
class QMainWindow;

// The root of the interface: the page navigator wrapped in the update banner. It is built once and
// rebuilds its banner on every change of the interface language.
class KorvantaApp : public QWidget {
    Q_OBJECT
public:
    explicit KorvantaApp(QWidget* parent = nullptr);
    Navigator* navigator() const { return navigator_; }
    AppUpdateBanner* banner() const { return banner_; }

    // The home page: the shell on the order wizard when a token is held, else the sign-in page.
    static QWidget* homePage();

private:
    void rebuildBanner();

    Navigator* navigator_ = nullptr;
    AppUpdateBanner* banner_ = nullptr;
};

namespace app {

// Start-up of the application inside a window the host has made: server address, language,
// language watcher, session, session-expiry hook, update gate, then the root view.
// Completes once the root view is in the window. The platform layers (preferences, secret store)
// must be installed before.
QCoro::Task<> start(QMainWindow* window);

// The page navigator of the running interface, or null before the root view exists.
Navigator* navigator();

// The session-expiry hook stored in Api: forget the session and show the sign-in page, once for
// any number of 401 answers that arrive together.
void onSessionExpired();
bool sessionSwitchInProgress();

// Removes what start() installed (tests).
void shutdown();

} // namespace app
