#pragma once

#include "profile/me_records.h"

#include <QDate>
#include <QDialog>
#include <QJsonObject>
#include <QWidget>

#include <optional>

class ProfileController;
class QDateEdit;
class QLabel;
class QPushButton;

// The dashboard's upper sections, built from the controller's records.
QWidget* buildProfilePeriodBar(ProfileController* controller, bool narrow);
QWidget* buildProfileHeaderCard(const MeOverview& overview, const QJsonObject& user, const QDate& today,
                                bool narrow);
QWidget* buildProfileKpiGrid(const MeOverview& overview, int columns);
QWidget* buildRecommendationsCard(const QList<Recommendation>& recommendations, int columns);
QWidget* buildProfileSkeleton();

// The range picker of the custom period: two days between 1 January 2020 and today.
class ProfileRangeDialog : public QDialog {
    Q_OBJECT
public:
    ProfileRangeDialog(const QDate& from, const QDate& to, const QDate& today, QWidget* parent = nullptr);
    QDate start() const;
    QDate end() const;
    void setRange(const QDate& from, const QDate& to);

private:
    void validate();
    QDateEdit* start_;
    QDateEdit* end_;
    QLabel* invalid_;
    QPushButton* ok_;
};
