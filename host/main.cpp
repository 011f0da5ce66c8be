// The korvanta program: opens the main window titled "KORVANTA" and starts the application library
// in it. The window stays hidden until the interface is in it, then opens maximised. Exit code 0 when
// the window closes (or the application quits itself), 1 when the window cannot be created.

#include "app/ui/korvanta_app.h"
#include "core/build_info.h"
#include "platform/prefs.h"
#include "platform/secret_store.h"
#include "ui/theme.h"

#include <QApplication>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <qcoro/qcorotask.h>

namespace {

QCoro::Task<> startInWindow(QPointer<QMainWindow> window) {
    try {
        co_await app::start(window);
    } catch (const std::exception& e) {
        qCritical("%s: start-up failed: %s", BuildInfo::programName, e.what());
    }
    // First frame ready: show the window maximised.
    if (window)
        QTimer::singleShot(0, window, [window] {
            if (window)
                window->showMaximized();
        });
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(BuildInfo::programName));
    QApplication::setOrganizationName(QString::fromLatin1(BuildInfo::programName));
    QApplication::setApplicationDisplayName(QString::fromLatin1(BuildInfo::displayName));

    // The application's entry point takes the command line but ignores it.
    const QStringList arguments = QApplication::arguments().mid(1);
    Q_UNUSED(arguments);

    Prefs::installDefault();
    SecretStore::installDefault();
    VP::applyTheme(application);

    QMainWindow window;
    window.setWindowTitle(QString::fromLatin1(BuildInfo::displayName));
    window.resize(1280, 720);
    if (window.winId() == 0)
        return 1;

    startInWindow(&window);
    const int code = application.exec();
    Prefs::instance().sync();
    return code;
}
