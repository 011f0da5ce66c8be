/*
 * Builds the catalogue's module widgets from a module JSON object: thumbnails, publication and
 * dimension badges, selectable list cards and a files-loading row. Small readers pull publication
 * status, dimension mode and the three sizes out of the object, and the badges and labels are made
 * from their results. ModuleThumb first asks a process-wide preview factory, then tries the first
 * image path, then paints a placeholder, and records which one it used in kind_. ModuleListCard
 * puts a thumb, text labels and a FlowBox of badges together, paints its own frame and calls its
 * tap callback. CatalogFilesProgress follows ServerModuleLibrary::filesProgress through its
 * changed signal.
 */
#include "measurement/ui/module_cards.h"

#include "catalog/server_module_library.h"
#include "core/json_read.h"
#include "l10n/l10n.h"
#include "measurement/ui/flow_box.h"
#include "measurement/ui/measurement_words.h"
#include "ui/theme.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QImageReader>
#include <QJsonArray>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QColor kCardBorder{0xE5, 0xE8, 0xEE};
const QColor kSelectedBg{0xF0, 0xF5, 0xFF};

// A function-local static, so every thumb shares one factory. It stays empty until
// setPreviewFactory is called.
ModuleThumb::PreviewFactory& previewFactory() {
    static ModuleThumb::PreviewFactory factory;
    return factory;
}

QJsonObject publication(const QJsonObject& module) {
    return asMap(module.value(QLatin1String("publication")));
}

// The placeholder box of a module without picture.
class PlaceholderBox : public QWidget {
public:
    PlaceholderBox(int side, QWidget* parent) : QWidget(parent), side_(side) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The drawing side is capped at the widget's smaller extent minus 4 so the stroke stays
        // inside. For example, side 64 in a 50×80 widget gives s = 46 and a pen of max(1.5, 2.3) =
        // 2.3.
        const double s = std::min<double>(side_, std::min(width(), height()) - 4);
        const QRectF box(QPointF((width() - s) / 2, (height() - s) / 2), QSizeF(s, s));
        p.setPen(QPen(mwords::muted, std::max(1.5, s / 20)));
        p.setBrush(Qt::NoBrush);
        const QRectF body = box.adjusted(s * 0.12, s * 0.3, -s * 0.12, -s * 0.1);
        p.drawRect(body);
        p.drawLine(QPointF(body.left(), body.top()), QPointF(body.left() + s * 0.1, box.top() + s * 0.15));
        p.drawLine(QPointF(body.right(), body.top()), QPointF(body.right() - s * 0.1, box.top() + s * 0.15));
        p.drawLine(QPointF(body.left() + s * 0.1, box.top() + s * 0.15),
                   QPointF(body.right() - s * 0.1, box.top() + s * 0.15));
        p.drawLine(QPointF(body.center().x() - s * 0.12, body.top() + s * 0.12),
                   QPointF(body.center().x() + s * 0.12, body.top() + s * 0.12));
    }

private:
    int side_;
};

} // namespace

// A missing publication or status gives empty text, so only an explicit "approved" counts.
bool moduleApproved(const QJsonObject& module) {
    return mwords::idText(publication(module).value(QLatin1String("status"))) == QLatin1String("approved");
}

QString moduleDimensionMode(const QJsonObject& module) {
    return mwords::idText(publication(module).value(QLatin1String("dimension_mode")));
}

// Anything that is not a JSON number shows a dash, so the string "120" gives "—". Whole numbers
// under 2^53 print without a fraction, so 120.0 gives "120". Other values use the shortest
// C-locale form, so 12.5 gives "12.5" whatever the user's locale.
QString dimText(const QJsonValue& value) {
    if (!value.isDouble())
        return QStringLiteral("—");
    const double d = value.toDouble();
    if (std::floor(d) == d && std::abs(d) < 9007199254740992.0)
        return QString::number(static_cast<qint64>(d));
    return QLocale::c().toString(d, 'g', QLocale::FloatingPointShortest);
}

// Each size is formatted on its own, so width 300, depth 200 and no height read "300 × 200 × —
// mm".
QString moduleSizes(const QJsonObject& module) {
    return dimText(module.value(QLatin1String("width_mm"))) + QStringLiteral(" × ") +
           dimText(module.value(QLatin1String("depth_mm"))) + QStringLiteral(" × ") +
           dimText(module.value(QLatin1String("height_mm"))) + QStringLiteral(" mm");
}

// Each known status maps to its own label and colours. An unknown or missing status gets the
// "none" label in muted grey.
PublicationBadge publicationBadge(const QJsonObject& module) {
    const QString status = mwords::idText(publication(module).value(QLatin1String("status")));
    if (status == QLatin1String("approved"))
        return {l10n::tr(QStringLiteral("mk.pubApproved")), QColor(0xDC, 0xFC, 0xE7),
                QColor(0x16, 0xA3, 0x4A)};
    if (status == QLatin1String("in_review"))
        return {l10n::tr(QStringLiteral("mk.pubInReview")), QColor(0xE8, 0xF0, 0xFE),
                QColor(0x1F, 0x5F, 0xE0)};
    if (status == QLatin1String("draft"))
        return {l10n::tr(QStringLiteral("mk.pubDraft")), mwords::greyBg, mwords::grey};
    if (status == QLatin1String("rejected"))
        return {l10n::tr(QStringLiteral("mk.pubRejected")), QColor(0xFE, 0xE2, 0xE2),
                QColor(0xDC, 0x26, 0x26)};
    if (status == QLatin1String("withdrawn"))
        return {l10n::tr(QStringLiteral("mk.pubWithdrawn")), QColor(0xFE, 0xF3, 0xC7),
                QColor(0xD9, 0x77, 0x06)};
    return {l10n::tr(QStringLiteral("mk.pubNone")), mwords::greyBg, mwords::muted};
}

Badge::Badge(const QString& text, const QColor& background, const QColor& foreground, const QString& mark,
             QWidget* parent)
    : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    // Plain text format keeps module texts from being read as rich text. A non-empty mark goes
    // before the text with one space.
    setText(mark.isEmpty() ? text : mark + QStringLiteral(" ") + text);
    setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 6px; padding: 2px 6px;"
                                 " font-size: 10px; font-weight: 800; }")
                      .arg(background.name(), foreground.name()));
    // A Maximum horizontal policy keeps the badge no wider than its text inside a row.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

Badge* makePublicationBadge(const QJsonObject& module, QWidget* parent) {
    const PublicationBadge b = publicationBadge(module);
    // Only approved modules carry the check mark in front of the label.
    return new Badge(b.label, b.background, b.foreground,
                     moduleApproved(module) ? QStringLiteral("✓") : QString(), parent);
}

// Returns nullptr when the module has no dimension mode, so callers must check the result. Any
// mode other than "parametric" gets the fixed badge.
Badge* makeDimensionBadge(const QJsonObject& module, QWidget* parent) {
    const QString mode = moduleDimensionMode(module);
    if (mode.isEmpty())
        return nullptr;
    const bool parametric = mode == QLatin1String("parametric");
    auto* badge = new Badge(
        l10n::tr(parametric ? QStringLiteral("sin.parametricBadge") : QStringLiteral("sin.fixedBadge")),
        mwords::greyBg, mwords::grey, parametric ? QStringLiteral("⤢") : QStringLiteral("▣"), parent);
    badge->setObjectName(parametric ? QStringLiteral("badge-parametric") : QStringLiteral("badge-fixed"));
    return badge;
}

// The constructor reads the factory only once, so a new factory affects only thumbs built after
// this call.
void ModuleThumb::setPreviewFactory(PreviewFactory factory) {
    previewFactory() = std::move(factory);
}

ModuleThumb::ModuleThumb(const QJsonObject& module, bool thumbnail, int height, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The factory may return nullptr to decline a module. In that case the image and placeholder
    // paths still run.
    if (previewFactory()) {
        if (QWidget* preview = previewFactory()(module, thumbnail, height, this)) {
            kind_ = QStringLiteral("preview");
            layout->addWidget(preview);
            return;
        }
    }
    const QJsonArray images = module.value(QLatin1String("images")).toArray();
    // Only the first entry is used, and only when it is a string, which is read as an image path.
    if (!images.isEmpty() && images.first().isString()) {
        QImageReader reader(images.first().toString());
        reader.setAutoTransform(true);
        const QSize full = reader.size();
        // Large images are decoded already downscaled, which keeps the aspect ratio through
        // integer division. For example, a 2000×1500 image decoded for a thumbnail becomes
        // 400×300.
        const int decodeWidth = thumbnail ? 400 : 1200;
        if (full.isValid() && full.width() > decodeWidth)
            reader.setScaledSize(QSize(decodeWidth, full.height() * decodeWidth / full.width()));
        const QImage image = reader.read();
        if (!image.isNull()) {
            kind_ = QStringLiteral("image");
            auto* label = new QLabel(this);
            label->setAlignment(Qt::AlignCenter);
            label->setMinimumSize(1, 1);
            // Ignored size policies stop the pixmap from driving the layout's size. The pixmap is
            // scaled only once here and is not rescaled on resize.
            label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
            const QPixmap pixmap = QPixmap::fromImage(image);
            label->setPixmap(pixmap.scaled(thumbnail ? QSize(64, 70) : QSize(360, 200), Qt::KeepAspectRatio,
                                           Qt::SmoothTransformation));
            layout->addWidget(label);
            return;
        }
    }
    // Reached when there is no factory preview and no readable first image.
    kind_ = QStringLiteral("placeholder");
    layout->addWidget(new PlaceholderBox(thumbnail ? 40 : 64, this));
}

ModuleListCard::ModuleListCard(const QJsonObject& module, bool selected, std::function<void()> onTap,
                               QWidget* parent)
    : QWidget(parent), selected_(selected), onTap_(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    auto* content = new QWidget(this);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(content);
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(8, 8, 10, 8);
    row->setSpacing(10);

    // The fixed 64×70 size matches the bounds the thumbnail pixmap is scaled into. The height
    // argument matters only to a preview factory.
    auto* thumb = new ModuleThumb(module, true, 420, content);
    thumb->setFixedSize(64, 70);
    row->addWidget(thumb, 0, Qt::AlignTop);

    auto* middle = new QVBoxLayout;
    middle->setSpacing(2);
    auto* code = VP::plainLabel(mwords::idText(module.value(QLatin1String("code"))), 10, QFont::ExtraBold,
                                selected ? VP::primary : mwords::muted, content);
    auto* name = VP::plainLabel(mwords::idText(module.value(QLatin1String("name"))), 12, QFont::Bold,
                                VP::text, content);
    name->setWordWrap(true);
    // Caps the name at two lines, with 2 px to spare.
    name->setMaximumHeight(QFontMetrics(name->font()).lineSpacing() * 2 + 2);
    auto* sizes = VP::plainLabel(moduleSizes(module), 10, QFont::Normal, mwords::grey, content);
    // An Ignored horizontal policy lets long codes or names be cut off instead of widening the
    // card.
    for (QLabel* label : {code, name, sizes})
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    middle->addWidget(code);
    middle->addWidget(name);
    middle->addWidget(sizes);
    auto* badges = new FlowBox(4, 3, content);
    badges->addWidget(makePublicationBadge(module, content));
    if (Badge* dim = makeDimensionBadge(module, content))
        badges->addWidget(dim);
    middle->addWidget(badges);
    middle->addStretch(1);
    row->addLayout(middle, 1);
    if (selected) {
        auto* tick = VP::plainLabel(QStringLiteral("✓"), 15, QFont::Bold, VP::primary, content);
        row->addWidget(tick, 0, Qt::AlignVCenter);
    }
    // Modules that are not approved are drawn at 72% opacity. The effect sits on the inner content
    // widget, so the card's own frame stays opaque.
    if (!moduleApproved(module)) {
        auto* effect = new QGraphicsOpacityEffect(content);
        effect->setOpacity(0.72);
        content->setGraphicsEffect(effect);
    }
}

void ModuleListCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A selected card gets a thicker, primary-coloured border. The rectangle is inset by half the
    // pen width so the stroke is not clipped at the widget's edge.
    const qreal w = selected_ ? 1.4 : 1.0;
    p.setPen(QPen(selected_ ? VP::primary : kCardBorder, w));
    p.setBrush(selected_ ? kSelectedBg : QColor(Qt::white));
    p.drawRoundedRect(QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2), 11, 11);
}

void ModuleListCard::mouseReleaseEvent(QMouseEvent* event) {
    // The tap fires only on a left-button release that is still inside the card, so pressing and
    // dragging out of it does nothing. An empty callback is skipped.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_)
        onTap_();
}

CatalogFilesProgress::CatalogFilesProgress(int margin, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("catalog-files-progress"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(margin, margin, margin, margin);
    row->setSpacing(8);
    auto* spinner = VP::plainLabel(QStringLiteral("⟳"), 12, QFont::Normal, mwords::muted, this);
    label_ = VP::plainLabel({}, 11, QFont::Normal, mwords::muted, this);
    row->addWidget(spinner);
    row->addWidget(label_, 1);
    connect(&ServerModuleLibrary::filesProgress(), &ModuleFilesProgress::changed, this,
            &CatalogFilesProgress::refresh);
    refresh();
}

// While the row is hidden this returns empty text, even if the label still holds an older message.
QString CatalogFilesProgress::text() const {
    return isHidden() ? QString() : label_->text();
}

// Runs once from the constructor and again on every changed signal. The row shows only while there
// is a progress value with a non-zero total, and the label text is updated only in that case.
void CatalogFilesProgress::refresh() {
    const auto& progress = ServerModuleLibrary::filesProgress().value();
    const bool show = progress && progress->total != 0;
    if (show) {
        label_->setText(
            l10n::tr(QStringLiteral("mk.filesLoading"),
                     {{QStringLiteral("done"), progress->done}, {QStringLiteral("total"), progress->total}}));
    }
    // Never shown on its own as a window: it appears once it sits in a parent.
    if (!show)
        setVisible(false);
    else if (parentWidget())
        setVisible(true);
    else
        setAttribute(Qt::WA_WState_ExplicitShowHide, false);
}
