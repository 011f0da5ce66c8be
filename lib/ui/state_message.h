#pragma once

#include <QColor>
#include <QIcon>
#include <QString>
#include <QWidget>

class QLabel;

// The block shown instead of an empty or failed list: centred, a round badge tinted with the colour
// holding the icon in the colour, the title in bold, an optional grey subtitle and an optional
// action (usually a button) below. The compact variant suits narrow side panels. Texts are plain.
class StateMessage : public QWidget {
    Q_OBJECT
public:
    // An empty subtitle shows none; the action, when given, becomes a child of the message.
    StateMessage(const QIcon& icon, const QString& title, const QString& subtitle = {},
                 QWidget* action = nullptr, const QColor& color = QColor(0x1F, 0x5F, 0xE0),
                 bool compact = false, QWidget* parent = nullptr);

    QString title() const;
    void setTitle(const QString& title);
    QString subtitle() const;
    void setSubtitle(const QString& subtitle);
    QWidget* action() const { return action_; }
    bool isCompact() const { return compact_; }

private:
    QLabel* title_;
    QLabel* subtitle_;
    QWidget* action_;
    bool compact_;
};
