// Holds the day-list table against the published table of fields, whatever way the code stores it:
// each expected text is rebuilt here from its fields and runs of spaces.
#include "horoscope/day_texts.h"

#include <QString>
#include <QTest>

#include <climits>

namespace {

// The view's length is passed along because a string_view need not end in a null byte. The sign
// names are Cyrillic, so the bytes are decoded as UTF-8.
QString toQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace

// Qt Test runs each slot once per row of the _data slot that shares its name, so the two names
// must change together.
class tst_DayTexts : public QObject
{
    Q_OBJECT

private slots:
    void textOfEachPosition_data();
    void textOfEachPosition();
    void noTextOutsideTheTable_data();
    void noTextOutsideTheTable();
    void signNames_data();
    void signNames();
};

// The gap and trailing columns count spaces. Where the unfavourable field is empty, the whole run
// after the favourable one stands in the gap, and trailing is 0.
void tst_DayTexts::textOfEachPosition_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("favourable");
    QTest::addColumn<int>("gap");
    QTest::addColumn<QString>("unfavourable");
    QTest::addColumn<int>("trailing");
    QTest::addColumn<int>("length");

    QTest::newRow("овен") << 0 << "20" << 48 << "24-13" << 1 << 56;
    QTest::newRow("телец") << 1 << "26-4" << 49 << "14,15,22" << 0 << 61;
    QTest::newRow("близнецы") << 2 << "12-19" << 55 << "" << 0 << 60;
    QTest::newRow("рак") << 3 << "24,30,2,6,12,16" << 37 << "26,5,18" << 0 << 59;
    QTest::newRow("лев") << 4 << "14,15,16,19-22" << 38 << "27,2,3" << 0 << 58;
    QTest::newRow("дева") << 5 << "31,6,7,10" << 44 << "24-26" << 0 << 58;
    QTest::newRow("весы") << 6 << "29-31,6,12,20" << 46 << "26" << 0 << 61;
    QTest::newRow("скорпион") << 7 << "24,29,31,2,6,12,20" << 35 << "26,28,5,18" << 0 << 63;
    QTest::newRow("стрелец") << 8 << "24-30" << 45 << "5,12" << 3 << 57;
    QTest::newRow("козерог") << 9 << "23-22" << 52 << "" << 0 << 57;
    QTest::newRow("водолей") << 10 << "32-22" << 57 << "" << 0 << 62;
    QTest::newRow("рыбы") << 11 << "20" << 54 << "1,2" << 2 << 61;
}

void tst_DayTexts::textOfEachPosition()
{
    QFETCH(int, position);
    QFETCH(QString, favourable);
    QFETCH(int, gap);
    QFETCH(QString, unfavourable);
    QFETCH(int, trailing);
    QFETCH(int, length);

    // For position 0: 2 characters of "20", 48 spaces, 5 of "24-13" and 1 space make 56.
    const QString expected =
        favourable + QString(gap, u' ') + unfavourable + QString(trailing, u' ');
    QCOMPARE(expected.size(), length); // the fields above agree with the length column

    const auto text = horoscope::DayTextFor(position);
    // QVERIFY leaves the function when it fails, so the text is read below only if there is one.
    QVERIFY(text.has_value());
    QCOMPARE(text->size(), std::size_t(length)); // plain ASCII: characters are bytes
    QCOMPARE(toQString(*text), expected);
}

void tst_DayTexts::noTextOutsideTheTable_data()
{
    QTest::addColumn<int>("position");
    QTest::newRow("no row chosen") << -1;
    QTest::newRow("one past the end") << 12;
    QTest::newRow("two past the end") << 13;
    // The table's size negated: a lookup that took the remainder by 12 would wrongly find row 0
    // here.
    QTest::newRow("-12") << -12;
    QTest::newRow("most negative") << INT_MIN;
    QTest::newRow("largest") << INT_MAX;
}

void tst_DayTexts::noTextOutsideTheTable()
{
    QFETCH(int, position);
    QVERIFY(!horoscope::DayTextFor(position).has_value());
}

void tst_DayTexts::signNames_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("name");
    // The space that ends the last name is part of the expected value.
    const char16_t *names[] = {u"овен", u"телец",    u"близнецы", u"рак",     u"лев",     u"дева",
                               u"весы", u"скорпион", u"стрелец",  u"козерог", u"водолей", u"рыбы "};
    // A missing or extra name stops here, before rows are added; this also keeps every position
    // below within SignNames.
    QCOMPARE(horoscope::SignNames.size(), std::size(names));
    for (int i = 0; i < int(std::size(names)); ++i)
        QTest::addRow("%d", i) << i << QString::fromUtf16(names[i]);
}

void tst_DayTexts::signNames()
{
    QFETCH(int, position);
    QFETCH(QString, name);
    const QString actual = toQString(horoscope::SignNames[std::size_t(position)]);
    QCOMPARE(actual, name);
    // Only the last name carries a space, and only at its end.
    QCOMPARE(actual.contains(u' '), position == 11);
    QVERIFY(!actual.startsWith(u' '));
    // trimmed() cuts whitespace at both ends, so the last name must lose exactly one character, 5
    // to 4, and the others none.
    QCOMPARE(actual.trimmed().size(), actual.size() - (position == 11 ? 1 : 0));
}

// The tests only compare strings, so no application object is made.
QTEST_APPLESS_MAIN(tst_DayTexts)
#include "tst_daytexts.moc"
