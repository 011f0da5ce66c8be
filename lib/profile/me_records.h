#pragma once

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

// The records of the manager's own dashboard, read leniently from the server's answers: a missing
// or malformed value falls back to its default and never fails the whole answer.

struct TodayStatus {
    QString status = QStringLiteral("kelmagan"); // ishda, tushlikda, ketgan, kelmagan
    std::optional<QDateTime> firstIn;
    std::optional<QDateTime> lastOut;

    static TodayStatus fromJson(const QJsonObject& json);
};

struct MeProfile {
    std::optional<qint64> id;
    QString fullName;
    std::optional<QString> username;
    std::optional<QString> phone;
    std::optional<QString> position;
    QStringList roles;
    std::optional<QDate> hireDate;
    std::optional<qint64> tenureDays;
    double baseSalary = 0;
    std::optional<QString> salaryType; // monthly, percent, piece
    double salaryPercent = 0;
    TodayStatus today;

    static MeProfile fromJson(const QJsonObject& json);
};

struct AttendanceDay {
    QDate date{1970, 1, 1};
    std::optional<QDateTime> firstIn;
    std::optional<QDateTime> lastOut;
    qint64 workedMinutes = 0;
    qint64 lateMinutes = 0;
    qint64 overtimeMinutes = 0;
    std::optional<QString> status;
    qint64 appSeconds = 0;

    static AttendanceDay fromJson(const QJsonObject& json);
};

struct AttendanceStats {
    qint64 workDays = 0;
    qint64 presentDays = 0;
    qint64 lateDays = 0;
    qint64 lateMinutes = 0;
    qint64 workedMinutes = 0;
    qint64 overtimeMinutes = 0;
    std::optional<QString> avgFirstIn;
    std::optional<QString> avgLastOut;
    std::optional<double> punctualityPercent;
    QList<AttendanceDay> days;

    static AttendanceStats fromJson(const QJsonObject& json);
};

struct StatusBucket {
    qint64 count = 0;
    double amount = 0;
};

struct OrdersStats {
    qint64 count = 0;
    qint64 active = 0;
    qint64 completed = 0;
    qint64 cancelled = 0;
    qint64 overdue = 0;
    qint64 drafts = 0;
    double totalAmount = 0;
    double paidAmount = 0;
    double debtAmount = 0;
    double agreedAdvance = 0;
    double avgAmount = 0;
    // Status code to bucket, ordered by code.
    QList<QPair<QString, StatusBucket>> byStatus;
    std::optional<qint64> prevCount;
    std::optional<double> prevTotalAmount;
    std::optional<QDate> prevFrom;
    std::optional<QDate> prevTo;

    static OrdersStats fromJson(const QJsonObject& json);
};

struct AppUsage {
    qint64 totalSeconds = 0;
    qint64 daysActive = 0;
    qint64 avgSecondsPerDay = 0;
    std::optional<QDateTime> lastSeenAt;

    static AppUsage fromJson(const QJsonObject& json);
};

struct SalaryMonth {
    QString month;
    double base = 0;
    double piece = 0;
    double bonus = 0;
    double penalty = 0;
    double total = 0;
    double advances = 0;
    double paid = 0;
    double remaining = 0;
    QString status = QStringLiteral("none"); // draft, calculated, approved, paid

    static SalaryMonth fromJson(const QJsonObject& json);
};

struct SalaryEstimate {
    std::optional<QString> month;
    double base = 0;
    double percentPart = 0;
    double piece = 0;
    double total = 0;
    double advances = 0;
    double toReceive = 0;
    std::optional<QString> basis;

    static SalaryEstimate fromJson(const QJsonObject& json);
};

struct Advance {
    std::optional<qint64> id;
    std::optional<QDate> date;
    std::optional<QString> month;
    double amount = 0;
    std::optional<QString> method; // cash, card, bank
    std::optional<QString> comment;

    static Advance fromJson(const QJsonObject& json);
};

struct Recommendation {
    QString level = QStringLiteral("info"); // info, warn, success
    QString text;
    std::optional<QString> code;

    static Recommendation fromJson(const QJsonObject& json);
};

struct MeOverview {
    QDate from;
    QDate to;
    MeProfile profile;
    AttendanceStats attendance;
    OrdersStats orders;
    AppUsage appUsage;
    QList<SalaryMonth> salaryMonths;
    std::optional<SalaryEstimate> estimate;
    QList<Advance> advances;
    double advancesTotal = 0;
    QList<Recommendation> recommendations;

    static MeOverview fromJson(const QJsonObject& json, const QDate& from, const QDate& to);
};

struct AccessEvent {
    std::optional<qint64> id;
    QString type; // check_in, check_out, break_start, break_end
    QString label;
    std::optional<QString> source;
    std::optional<QString> sourceLabel;
    std::optional<QString> deviceName;
    std::optional<QDateTime> happenedAt;
    std::optional<bool> isInsideZone;

    static AccessEvent fromJson(const QJsonObject& json);
    // The text shown for the event: the server's label in Uzbek, the known types' own wording in
    // the other languages.
    QString displayLabel() const;
};

// The Uzbek labels of the known event types.
QString defaultAccessLabel(const QString& type);

struct AccessEventsPage {
    QList<AccessEvent> items;
    int perPage = 30;
    int total = 0;
    int totalPages = 1;
    int page = 1;

    // From the whole answer object and the page that was asked.
    static AccessEventsPage fromEnvelope(const QJsonObject& envelope, int askedPage);
    // 1-based numbers of the first and last rows of the page; 0 for an empty page.
    int firstIndex() const;
    int lastIndex() const;
};

// A whole id: the value's text form parsed as a whole number; none when that fails.
std::optional<qint64> readWholeId(const QJsonValue& value);
