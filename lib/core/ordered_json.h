#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <vector>

// A JSON value whose objects keep their members in the order they were inserted. QJsonObject
// sorts its keys, so texts whose key order matters (a body that a hash is taken over, a file
// format that lists its keys in order) are built with this type and written by toJsonText().
//
// The compact writer puts no blanks anywhere, writes texts as they are (no escapes beyond the
// quote, the backslash and control characters, which use \b \f \n \r \t or \u00xx), integers in
// decimal, integral reals below 2^53 without a fraction and other reals in their shortest form;
// a real that is not finite is written as null.
class OrderedJson {
public:
    enum class Type { Null, Bool, Integer, Real, String, Array, Object };

    OrderedJson() = default; // null
    OrderedJson(std::nullptr_t) {}
    OrderedJson(bool value);
    OrderedJson(int value);
    OrderedJson(qint64 value);
    OrderedJson(double value);
    OrderedJson(const QString& text);
    OrderedJson(const char* utf8);
    OrderedJson(QLatin1String text);

    static OrderedJson array();
    static OrderedJson object();
    // A copy of a Qt JSON value (an object's members in QJsonObject's order).
    static OrderedJson fromJson(const QJsonValue& value);

    Type type() const { return type_; }
    bool isNull() const { return type_ == Type::Null; }
    bool isObject() const { return type_ == Type::Object; }
    bool isArray() const { return type_ == Type::Array; }

    // Objects. insert() appends a new key; a key already present keeps its place and takes the
    // new value. An object is what insert() turns a null value into.
    OrderedJson& insert(const QString& key, OrderedJson value);
    bool contains(const QString& key) const;
    // The member's value; null when absent or when this is no object.
    OrderedJson value(const QString& key) const;
    const QStringList& keys() const { return keys_; }

    // Arrays. append() turns a null value into an array.
    OrderedJson& append(OrderedJson value);
    // Members of an object or items of an array.
    qsizetype size() const { return static_cast<qsizetype>(items_.size()); }
    const OrderedJson& at(qsizetype index) const { return items_.at(static_cast<size_t>(index)); }

    bool toBool() const { return type_ == Type::Bool && bool_; }
    qint64 toInteger() const;
    double toDouble() const;
    QString toString() const { return type_ == Type::String ? text_ : QString(); }

    // The compact text and its UTF-8 bytes.
    QString toJsonText() const;
    QByteArray toJson() const { return toJsonText().toUtf8(); }
    // The same value as a Qt JSON value (objects then sort their keys).
    QJsonValue toJsonValue() const;

    // Equal type and value; objects compare their members in order.
    bool operator==(const OrderedJson& other) const;
    bool operator!=(const OrderedJson& other) const { return !(*this == other); }

private:
    void write(QString& out) const;

    Type type_ = Type::Null;
    bool bool_ = false;
    qint64 integer_ = 0;
    double real_ = 0;
    QString text_;
    QStringList keys_;               // object member names, parallel to items_
    std::vector<OrderedJson> items_; // array items or object member values
};
