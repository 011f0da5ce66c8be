/*
 * Shows an amber strip above the wrapped page stack while the running build is outdated, and
 * rebuilds that strip whenever the update gate reports a change. The constructor puts the child,
 * or an empty placeholder, into a zero-margin vertical layout. It then subscribes to the gate's
 * outdatedChanged and manifestChanged signals and calls rebuild once, so the strip matches the
 * gate's state at creation. rebuild throws away any previous strip and, only while the gate says
 * outdated, builds a fresh one at index 0, above the child. The strip's download button appears
 * only when the gate has a non-empty address, and it goes through openDownload, which opens only
 * valid http or https addresses.
 */
#include "update/ui/app_update_banner.h"

#include "core/app_config.h"
#include "l10n/l10n.h"
#include "ui/line_icons.h"
#include "update/app_update_gate.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Accent colour used by the icon and the download button text; its components (217, 119, 6) are
// the same as the rgba hover background in the button stylesheet.
const QColor kAmber{0xD9, 0x77, 0x06};
const QColor kAmberBackground{0xFF, 0xF7, 0xE6};
const QColor kAmberBorder{0xF5, 0xD4, 0x9A};

// Builds a new strip from the gate's current state on every call, with nothing cached, so the
// caller must discard any earlier strip. Every widget is parented to the strip, so deleting the
// strip deletes them too.
QWidget* buildStrip(QWidget* parent) {
    const AppUpdateGate& gate = AppUpdateGate::instance();
    auto* strip = new QWidget(parent);
    // The object-name selector keeps the background and border rule from spreading to the labels
    // and button inside. A plain QWidget paints a stylesheet background only with
    // WA_StyledBackground set.
    strip->setObjectName(QStringLiteral("app-update-banner"));
    strip->setAttribute(Qt::WA_StyledBackground, true);
    strip->setStyleSheet(QStringLiteral("#app-update-banner { background: %1; border-bottom: 1px solid %2; }")
                             .arg(kAmberBackground.name(), kAmberBorder.name()));
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(20, 10, 16, 10);
    row->setSpacing(14);

    auto* icon = new QLabel(strip);
    icon->setPixmap(lineIcon(LineIcon::alertCircle, kAmber).pixmap(22, 22));
    icon->setFixedSize(24, 24);
    row->addWidget(icon, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto* title = new QLabel(l10n::tr("upd.title"), strip);
    title->setTextFormat(Qt::PlainText);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    texts->addWidget(title);

    // The body is assembled in order: the outdated sentence, then " — " and the latest version
    // only when the gate has a non-empty one, then ". " and the flat sentence, then a space and
    // the address when one is present.
    QString body = l10n::tr(
        "upd.outdated", {{"version", QString::fromLatin1(AppConfig::version)}, {"build", AppConfig::build}});
    const auto latest = gate.latestVersion();
    if (latest && !latest->isEmpty())
        body += QStringLiteral(" — ") + l10n::tr("upd.latest", {{"latest", *latest}});
    body += QStringLiteral(". ") + l10n::tr("upd.flat");
    // Whether the address is present decides if it is added to the text. Whether it is non-empty
    // decides if the download button below is added.
    const QString address = gate.downloadAddress().value_or(QString());
    if (gate.downloadAddress())
        body += QStringLiteral(" ") + address;
    auto* bodyLabel = new QLabel(body, strip);
    // Plain text keeps markup-like characters in a version or address taken from the manifest from
    // being rendered as rich text.
    bodyLabel->setTextFormat(Qt::PlainText);
    bodyLabel->setWordWrap(true);
    bodyLabel->setObjectName(QStringLiteral("app-update-body"));
    QFont small = bodyLabel->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    bodyLabel->setFont(small);
    bodyLabel->setStyleSheet(QStringLiteral("color: #5A6478;"));
    texts->addWidget(bodyLabel);
    row->addLayout(texts, 1);

    if (!address.isEmpty()) {
        auto* download = new QPushButton(l10n::tr("upd.download"), strip);
        download->setObjectName(QStringLiteral("app-update-download"));
        download->setCursor(Qt::PointingHandCursor);
        download->setFlat(true);
        download->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; font-weight: 600; padding: 6px 12px; "
                           "border: none; border-radius: 8px; }"
                           "QPushButton:hover { background: rgba(217,119,6,0.12); }")
                .arg(kAmber.name()));
        // The address is captured by value, so the button still works after this function returns.
        // The strip is the connection context, so the connection ends when the strip is deleted.
        QObject::connect(download, &QPushButton::clicked, strip,
                         [address] { AppUpdateBanner::openDownload(address); });
        row->addWidget(download, 0, Qt::AlignVCenter);
    }
    return strip;
}

} // namespace

AppUpdateBanner::AppUpdateBanner(QWidget* child, QWidget* parent) : QWidget(parent), child_(child) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    // A null child is replaced by an empty widget owned by the banner, so the layout always has a
    // stretching item below where the strip goes.
    if (!child_)
        child_ = new QWidget(this); // no page stack yet: an empty box
    layout_->addWidget(child_, 1);
    connect(&AppUpdateGate::instance(), &AppUpdateGate::outdatedChanged, this, &AppUpdateBanner::rebuild);
    // A manifest change matters only while the build is outdated, because it can change the latest
    // version or address that the strip shows; a current build has no strip to refresh.
    connect(&AppUpdateGate::instance(), &AppUpdateGate::manifestChanged, this, [this] {
        if (AppUpdateGate::instance().isOutdated())
            rebuild();
    });
    // The initial build makes a banner created while the gate is already outdated show its strip
    // without waiting for a signal.
    rebuild();
}

void AppUpdateBanner::rebuild() {
    // removeWidget takes the old strip out of the layout at once, while deleteLater postpones its
    // destruction to the event loop. Clearing strip_ keeps strip() from returning the outgoing
    // widget.
    if (strip_) {
        layout_->removeWidget(strip_);
        strip_->deleteLater();
        strip_ = nullptr;
    }
    if (AppUpdateGate::instance().isOutdated()) {
        strip_ = buildStrip(this);
        // Index 0 places the strip above the child added in the constructor.
        layout_->insertWidget(0, strip_);
    }
}

bool AppUpdateBanner::openDownload(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        return false;
    return QDesktopServices::openUrl(url);
}
