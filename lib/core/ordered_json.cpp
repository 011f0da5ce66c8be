/*
 * Implements an ordered JSON value: an object keeps keys_ and items_ as parallel lists in
 * insertion order, and an array uses items_ alone. insert and append first replace any value of
 * another type with an empty container of the needed kind. fromJson copies a Qt value recursively.
 * write serialises recursively through writeString and writeReal, and toJsonValue converts back,
 * at which point key order is lost. Equality compares the type first, then the payload of that
 * type.
 */
#include "core/ordered_json.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>

#include <cmath>

namespace {

// Every integer with magnitude below this is exactly representable, so such a real can be written
// through a qint64 with no fraction.
constexpr double kExactIntegerLimit = 9007199254740992.0; // 2^53

// Escapes only the quote, the backslash and characters below U+0020; non-ASCII characters and '/'
// are appended unchanged.
void writeString(QString& out, const QString& text) {
    static const char hex[] = "0123456789abcdef";
    out.append(QLatin1Char('"'));
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'"':
            out.append(QLatin1String("\\\""));
            break;
        case u'\\':
            out.append(QLatin1String("\\\\"));
            break;
        case u'\b':
            out.append(QLatin1String("\\b"));
            break;
        case u'\f':
            out.append(QLatin1String("\\f"));
            break;
        case u'\n':
            out.append(QLatin1String("\\n"));
            break;
        case u'\r':
            out.append(QLatin1String("\\r"));
            break;
        case u'\t':
            out.append(QLatin1String("\\t"));
            break;
        default:
            if (u < 0x20) {
                out.append(QLatin1String("\\u00"));
                out.append(QLatin1Char(hex[u >> 4]));
                out.append(QLatin1Char(hex[u & 0xF]));
            } else {
                out.append(c);
            }
        }
    }
    out.append(QLatin1Char('"'));
}

void writeReal(QString& out, double d) {
    // NaN and infinity have no JSON form.
    if (!std::isfinite(d)) {
        out.append(QLatin1String("null"));
        return;
    }
    // 3.0 is written "3" and 2.5 falls through to "2.5"; the fraction test alone would also pass
    // huge values, so the limit keeps the cast in range.
    if (std::floor(d) == d && std::abs(d) < kExactIntegerLimit) {
        out.append(QString::number(static_cast<qint64>(d)));
        return;
    }
    out.append(QLocale::c().toString(d, 'g', QLocale::FloatingPointShortest));
}

} // namespace

// Each constructor sets type_ and its matching payload field only; the other fields keep their
// defaults.
OrderedJson::OrderedJson(bool value) : type_(Type::Bool), bool_(value) {}
// int and qint64 both become Integer, while a double such as 5.0 is Real and compares unequal to
// the integer 5.
OrderedJson::OrderedJson(int value) : type_(Type::Integer), integer_(value) {}
OrderedJson::OrderedJson(qint64 value) : type_(Type::Integer), integer_(value) {}
OrderedJson::OrderedJson(double value) : type_(Type::Real), real_(value) {}
OrderedJson::OrderedJson(const QString& text) : type_(Type::String), text_(text) {}
OrderedJson::OrderedJson(const char* utf8) : type_(Type::String), text_(QString::fromUtf8(utf8)) {}
OrderedJson::OrderedJson(QLatin1String text) : type_(Type::String), text_(text) {}

OrderedJson OrderedJson::array() {
    OrderedJson v;
    v.type_ = Type::Array;
    return v;
}

OrderedJson OrderedJson::object() {
    OrderedJson v;
    v.type_ = Type::Object;
    return v;
}

// Qt JSON numbers always become Real, so fromJson(QJsonValue(5)) differs from OrderedJson(5) under
// operator==.
OrderedJson OrderedJson::fromJson(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Bool:
        return OrderedJson(value.toBool());
    case QJsonValue::Double:
        return OrderedJson(value.toDouble());
    case QJsonValue::String:
        return OrderedJson(value.toString());
    case QJsonValue::Array: {
        OrderedJson a = array();
        for (const QJsonValue& item : value.toArray())
            a.append(fromJson(item));
        return a;
    }
    case QJsonValue::Object: {
        OrderedJson o = object();
        const QJsonObject obj = value.toObject();
        // Members come in QJsonObject's iteration order, not the order of any source text.
        for (auto it = obj.begin(); it != obj.end(); ++it)
            o.insert(it.key(), fromJson(it.value()));
        return o;
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return {};
}

// An array, a string or any other non-object is discarded entirely, not only null.
OrderedJson& OrderedJson::insert(const QString& key, OrderedJson value) {
    if (type_ != Type::Object)
        *this = object();
    // The lookup is linear. Inserting a, b and then a again leaves the order a, b, with the new
    // value under a.
    const qsizetype at = keys_.indexOf(key);
    if (at >= 0) {
        items_[static_cast<size_t>(at)] = std::move(value);
    } else {
        keys_.append(key);
        items_.push_back(std::move(value));
    }
    return *this;
}

bool OrderedJson::contains(const QString& key) const {
    return type_ == Type::Object && keys_.contains(key);
}

OrderedJson OrderedJson::value(const QString& key) const {
    if (type_ != Type::Object)
        return {};
    const qsizetype at = keys_.indexOf(key);
    // Returns a copy of the member, so changing it does not change this object.
    return at >= 0 ? items_[static_cast<size_t>(at)] : OrderedJson();
}

OrderedJson& OrderedJson::append(OrderedJson value) {
    // Existing object members or scalar content are discarded when this is not an array.
    if (type_ != Type::Array)
        *this = array();
    items_.push_back(std::move(value));
    return *this;
}

qint64 OrderedJson::toInteger() const {
    if (type_ == Type::Integer)
        return integer_;
    // The conversion truncates toward zero: 2.9 gives 2 and -2.9 gives -2. Non-finite reals,
    // booleans and texts give 0.
    if (type_ == Type::Real && std::isfinite(real_))
        return static_cast<qint64>(real_);
    return 0;
}

double OrderedJson::toDouble() const {
    if (type_ == Type::Real)
        return real_;
    if (type_ == Type::Integer)
        return static_cast<double>(integer_);
    return 0;
}

void OrderedJson::write(QString& out) const {
    switch (type_) {
    case Type::Null:
        out.append(QLatin1String("null"));
        break;
    case Type::Bool:
        out.append(bool_ ? QLatin1String("true") : QLatin1String("false"));
        break;
    case Type::Integer:
        out.append(QString::number(integer_));
        break;
    case Type::Real:
        writeReal(out, real_);
        break;
    case Type::String:
        writeString(out, text_);
        break;
    case Type::Array:
        out.append(QLatin1Char('['));
        for (size_t i = 0; i < items_.size(); ++i) {
            if (i > 0)
                out.append(QLatin1Char(','));
            items_[i].write(out);
        }
        out.append(QLatin1Char(']'));
        break;
    case Type::Object:
        out.append(QLatin1Char('{'));
        for (size_t i = 0; i < items_.size(); ++i) {
            if (i > 0)
                out.append(QLatin1Char(','));
            // The key and its value share index i in keys_ and items_.
            writeString(out, keys_.at(static_cast<qsizetype>(i)));
            out.append(QLatin1Char(':'));
            items_[i].write(out);
        }
        out.append(QLatin1Char('}'));
        break;
    }
}

QString OrderedJson::toJsonText() const {
    QString out;
    write(out);
    return out;
}

QJsonValue OrderedJson::toJsonValue() const {
    switch (type_) {
    case Type::Null:
        return QJsonValue(QJsonValue::Null);
    case Type::Bool:
        return bool_;
    case Type::Integer:
        return integer_;
    case Type::Real:
        // This matches writeReal, which also turns a non-finite real into null.
        return std::isfinite(real_) ? QJsonValue(real_) : QJsonValue(QJsonValue::Null);
    case Type::String:
        return text_;
    case Type::Array: {
        QJsonArray a;
        for (const OrderedJson& item : items_)
            a.append(item.toJsonValue());
        return a;
    }
    case Type::Object: {
        QJsonObject o;
        for (size_t i = 0; i < items_.size(); ++i)
            o.insert(keys_.at(static_cast<qsizetype>(i)), items_[i].toJsonValue());
        return o;
    }
    }
    return {};
}

bool OrderedJson::operator==(const OrderedJson& other) const {
    if (type_ != other.type_)
        return false;
    switch (type_) {
    case Type::Null:
        return true;
    case Type::Bool:
        return bool_ == other.bool_;
    case Type::Integer:
        return integer_ == other.integer_;
    case Type::Real:
        return real_ == other.real_;
    case Type::String:
        return text_ == other.text_;
    case Type::Array:
    case Type::Object:
        // An array's keys_ is empty on both sides, so only the items decide. Objects with the same
        // members in a different order compare unequal.
        return keys_ == other.keys_ && items_ == other.items_;
    }
    return false;
}
