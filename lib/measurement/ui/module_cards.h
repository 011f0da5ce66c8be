#pragma once

#include <QColor>
#include <QJsonObject>
#include <QJsonValue>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <functional>

// Small views and record functions that show packaging modules in the measurement workspace and
// the module catalogue.

// The module's publication "status" is "approved".
bool moduleApproved(const QJsonObject& module);
// The publication's "dimension_mode" as text, or an empty text when it has none.
QString moduleDimensionMode(const QJsonObject& module);
// "—" unless a number; whole numbers without a fraction (120 for 120.0), others in shortest form.
QString dimText(const QJsonValue& value);
// The sizes "W × D × H mm" of a module record.
QString moduleSizes(const QJsonObject& module);

struct PublicationBadge {
    QString label;
    QColor background;
    QColor foreground;
};
PublicationBadge publicationBadge(const QJsonObject& module);

// A rounded label (radius 6) filled with the background; the text at 10 px, heavy, in the
// foreground colour; an optional mark in front.
class Badge : public QLabel {
    Q_OBJECT
public:
    Badge(const QString& text, const QColor& background, const QColor& foreground, const QString& mark = {},
          QWidget* parent = nullptr);
};
// The publication badge of a module (a tick mark when approved).
Badge* makePublicationBadge(const QJsonObject& module, QWidget* parent = nullptr);
// The grey "Parametric" / "Fixed size" badge, or none when the publication names no mode.
Badge* makeDimensionBadge(const QJsonObject& module, QWidget* parent = nullptr);

// The picture of a module: the catalogue preview when one can be made, else its first image file,
// else a placeholder box.
class ModuleThumb : public QWidget {
    Q_OBJECT
public:
    ModuleThumb(const QJsonObject& module, bool thumbnail, int height, QWidget* parent = nullptr);

    // Where the catalogue preview of a module's display document comes from; it answers null when
    // the module has nothing to draw. Unset, the picture is the first image or the placeholder.
    using PreviewFactory =
        std::function<QWidget*(const QJsonObject& module, bool thumbnail, int height, QWidget* parent)>;
    static void setPreviewFactory(PreviewFactory factory);

    // "preview", "image" or "placeholder": what the thumb shows.
    QString kind() const { return kind_; }

private:
    QString kind_;
};

// One row of the workspace's module library.
class ModuleListCard : public QWidget {
    Q_OBJECT
public:
    ModuleListCard(const QJsonObject& module, bool selected, std::function<void()> onTap,
                   QWidget* parent = nullptr);
    bool selected() const { return selected_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool selected_;
    std::function<void()> onTap_;
};

// One line of progress of the module file downloads; takes no space while nothing downloads.
class CatalogFilesProgress : public QWidget {
    Q_OBJECT
public:
    explicit CatalogFilesProgress(int margin = 0, QWidget* parent = nullptr);
    QString text() const;

private:
    void refresh();
    QLabel* label_;
};
