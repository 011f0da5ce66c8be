// The ordered JSON writer: member order, compact text, escapes and numbers.

#include "core/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <limits>

// Registering OrderedJson as a metatype lets it serve as a QTest data column, so rows can carry
// whole values through addColumn and QFETCH.
Q_DECLARE_METATYPE(OrderedJson)

class OrderedJsonTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs one value with the exact compact text it must produce, with no whitespace
    // between tokens.
    void writes_data() {
        QTest::addColumn<OrderedJson>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("null") << OrderedJson() << "null";
        QTest::newRow("true") << OrderedJson(true) << "true";
        QTest::newRow("int") << OrderedJson(-42) << "-42";
        // 9007199254740993 is one above 2^53, so a double would round it; the row shows that
        // 64-bit integers are written without passing through a double.
        QTest::newRow("int64") << OrderedJson(qint64(9007199254740993)) << "9007199254740993";
        // A real with no fractional part is written without a decimal point or exponent.
        QTest::newRow("integral real") << OrderedJson(297.0) << "297";
        // 0.1 expects the shortest text that reads back to the same double, not a fixed number of
        // digits.
        QTest::newRow("real shortest") << OrderedJson(0.1) << "0.1";
        QTest::newRow("real long") << OrderedJson(12.345678901) << "12.345678901";
        QTest::newRow("huge real") << OrderedJson(1e300) << "1e+300";
        // JSON has no NaN, so the expected output is null.
        QTest::newRow("nan") << OrderedJson(std::numeric_limits<double>::quiet_NaN()) << "null";
        QTest::newRow("text as is") << OrderedJson(QStringLiteral("Ko‘k «qog‘oz» 😀"))
                                    << "\"Ko‘k «qog‘oz» 😀\"";
        QTest::newRow("escapes") << OrderedJson(QStringLiteral("a\"b\\c\n\t\r\b\f\x01/"))
                                 << "\"a\\\"b\\\\c\\n\\t\\r\\b\\f\\u0001/\"";
        QTest::newRow("empty array") << OrderedJson::array() << "[]";
        QTest::newRow("empty object") << OrderedJson::object() << "{}";
        // Keys come out in insertion order, not sorted.
        QTest::newRow("insertion order")
            << OrderedJson::object().insert("z", 1).insert("a", OrderedJson()).insert("m", "x")
            << R"({"z":1,"a":null,"m":"x"})";
        QTest::newRow("nested") << OrderedJson::object()
                                       .insert("list",
                                               OrderedJson::array().append(1).append(
                                                   OrderedJson::object().insert("b", 2).insert("a", 1)))
                                       .insert("flag", false)
                                << R"({"list":[1,{"b":2,"a":1}],"flag":false})";
        QTest::newRow("example key text") << OrderedJson::object().insert("a", 1) << R"({"a":1})";
    }
    // toJson must be exactly the UTF-8 encoding of toJsonText.
    void writes() {
        QFETCH(OrderedJson, value);
        QFETCH(QString, expected);
        QCOMPARE(value.toJsonText(), expected);
        QCOMPARE(value.toJson(), expected.toUtf8());
    }

    void insertKeepsPlaceOfExistingKey() {
        OrderedJson o = OrderedJson::object();
        // Inserting an existing key replaces its value but keeps its first position.
        o.insert("a", 1).insert("b", 2).insert("a", 3);
        QCOMPARE(o.toJsonText(), R"({"a":3,"b":2})");
        QCOMPARE(o.keys(), QStringList({"a", "b"}));
        QCOMPARE(o.size(), 2);
        QVERIFY(o.contains("b"));
        QVERIFY(!o.contains("c"));
        QCOMPARE(o.value("a").toInteger(), 3);
        QVERIFY(o.value("c").isNull());
    }

    // A default (null) value turns into an object on insert and into an array on append.
    void nullBecomesContainerOnFirstUse() {
        OrderedJson o;
        o.insert("k", "v");
        QVERIFY(o.isObject());
        OrderedJson a;
        a.append(1).append("2");
        QVERIFY(a.isArray());
        QCOMPARE(a.toJsonText(), R"([1,"2"])");
        QCOMPARE(a.at(1).toString(), "2");
    }

    void equalityIsOrderSensitive() {
        const OrderedJson ab = OrderedJson::object().insert("a", 1).insert("b", 2);
        const OrderedJson ba = OrderedJson::object().insert("b", 2).insert("a", 1);
        QVERIFY(ab == OrderedJson::object().insert("a", 1).insert("b", 2));
        QVERIFY(ab != ba);
        QVERIFY(OrderedJson(1) != OrderedJson(1.0)); // an integer and a real are different types
    }

    void roundTripsWithQtJson() {
        const QJsonObject source{{"b", QJsonArray{1, "x", QJsonValue::Null}},
                                 {"a", QJsonObject{{"c", true}}}};
        const OrderedJson copy = OrderedJson::fromJson(source);
        // Qt's own order (sorted) is kept on the way in.
        QCOMPARE(copy.keys(), QStringList({"a", "b"}));
        QCOMPARE(copy.toJsonValue().toObject(), source);
        // The text parses back to the same value.
        const QJsonDocument doc = QJsonDocument::fromJson(copy.toJson());
        QCOMPARE(doc.object(), source);
    }
};

// No QApplication is created; these tests need no event loop.
QTEST_APPLESS_MAIN(OrderedJsonTest)
#include "ordered_json_test.moc"
