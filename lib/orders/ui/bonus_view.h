#pragma once

#include <QWidget>

// The view of the manager's bonuses; it loads its own data when created.
class BonusView : public QWidget {
    Q_OBJECT
public:
    explicit BonusView(QWidget* parent = nullptr);
};
