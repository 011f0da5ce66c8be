#pragma once

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

// Wraps the whole page stack: the amber update strip stands above it while this build is outdated.
class AppUpdateBanner : public QWidget {
    Q_OBJECT
public:
    explicit AppUpdateBanner(QWidget* child, QWidget* parent = nullptr);

    QWidget* child() const { return child_; }
    // The strip on screen, or null while the build is current.
    QWidget* strip() const { return strip_; }

    // Opens an http(s) address in the default browser; anything else is refused (false).
    static bool openDownload(const QString& address);

private:
    void rebuild();

    QVBoxLayout* layout_ = nullptr;
    QPointer<QWidget> child_;
    QPointer<QWidget> strip_;
};
