// The type-ahead prefix: it answers as the whole typed text would, text longer than the longest
// row matching nothing, and keeps no more of it than the longest row, however long a key is held
// down.
#include "forms/controls/typedprefix.h"

#include <QRandomGenerator>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Whether `row` begins with what was typed, asked as the list asks it.
bool Matches(const forms::TypedPrefix &prefix, const QString &row)
{
    return prefix.fits() && row.startsWith(prefix.text(), Qt::CaseInsensitive);
}

} // namespace

class tst_TypedPrefix : public QObject
{
    Q_OBJECT

private slots:
    void answersAsTheWholeText_data();
    void answersAsTheWholeText();
    void heldKeyKeepsNoMore();
};

void tst_TypedPrefix::answersAsTheWholeText_data()
{
    // Typing, with "\b" for Backspace and "|" for a pause; the rows it is matched against.
    QTest::addColumn<QStringList>("typing");
    QTest::addColumn<QStringList>("rows");

    const QStringList signs = {u"рак"_s, u"рыбы "_s, u"скорпион"_s, u"стрелец"_s};
    QTest::newRow("within the rows") << QStringList{u"с"_s, u"т"_s, u"\b"_s, u"к"_s} << signs;
    QTest::newRow("past the longest row and back")
        << QStringList{u"скорпионы"_s, u"ы"_s, u"\b"_s, u"\b"_s, u"\b"_s} << signs;
    QTest::newRow("text that crosses the limit")
        << QStringList{u"скор"_s, u"пионище"_s, u"\b"_s, u"\b"_s, u"\b"_s, u"\b"_s, u"\b"_s}
        << signs;
    QTest::newRow("Backspace past the start")
        << QStringList{u"р"_s, u"\b"_s, u"\b"_s, u"ы"_s} << signs;
    QTest::newRow("a pause after a long run")
        << QStringList{u"рыбыыыыыыыы"_s, u"|"_s, u"с"_s} << signs;
    QTest::newRow("no rows") << QStringList{u"а"_s, u"\b"_s, u"б"_s} << QStringList{};

    // Long random runs of the keys a list sees, in the same rows.
    const QStringList keys = {u"с"_s, u"т"_s, u"р"_s, u"ы"_s, u"\b"_s, u"\b"_s, u"|"_s};
    QRandomGenerator random(7);
    for (int run = 0; run < 20; ++run) {
        QStringList typing;
        for (int i = 0; i < 400; ++i)
            typing.append(keys[random.bounded(int(keys.size()) - (run % 2))]); // odd: no pause
        QTest::addRow("random run %d", run) << typing << signs;
    }
}

void tst_TypedPrefix::answersAsTheWholeText()
{
    QFETCH(QStringList, typing);
    QFETCH(QStringList, rows);

    qsizetype longest = 0;
    for (const QString &row : rows)
        longest = std::max(longest, row.size());
    // Beside the rows, texts no row is: the empty one, another case, and one longer than every
    // row, which text typed past the longest row must not match even where it begins with it.
    const QStringList candidates = rows + QStringList{u""_s, u"скорпионище"_s, u"Р"_s};

    forms::TypedPrefix prefix;
    QString whole;
    for (const QString &key : typing) {
        if (key == u"\b") {
            prefix.chop();
            whole.chop(1);
        } else if (key == u"|") {
            prefix.clear();
            whole.clear();
        } else {
            prefix.append(key, longest);
            whole += key;
        }
        QCOMPARE(prefix.isEmpty(), whole.isEmpty());
        const bool fits = whole.size() <= longest;
        QCOMPARE(prefix.fits(), fits);
        for (const QString &row : candidates) {
            QVERIFY2(Matches(prefix, row) == (fits && row.startsWith(whole, Qt::CaseInsensitive)),
                     qPrintable(u"'%1' after '%2'"_s.arg(row, whole)));
        }
    }
}

void tst_TypedPrefix::heldKeyKeepsNoMore()
{
    // A key held down without a pause: at 30 a second, an hour's worth, then as many Backspaces
    // but the first.
    const qsizetype longest = 8;
    const int repeats = 30 * 3600;
    // What the text holds once it is as long as the longest row is what it holds an hour later,
    // whatever steps the string grows in.
    forms::TypedPrefix prefix;
    for (int i = 0; i < longest; ++i)
        prefix.append(u"с", longest);
    const qsizetype whenFull = prefix.text().capacity();
    for (int i = longest; i < repeats; ++i)
        prefix.append(u"с", longest);
    QVERIFY(!prefix.fits());
    QVERIFY2(
        prefix.text().capacity() == whenFull,
        qPrintable(
            u"room for %1 characters, %2 once full"_s.arg(prefix.text().capacity()).arg(whenFull)));
    for (int i = 1; i < repeats; ++i)
        prefix.chop();
    QVERIFY(prefix.fits());
    QCOMPARE(prefix.text(), u"с"_s);
}

QTEST_APPLESS_MAIN(tst_TypedPrefix)
#include "tst_typedprefix.moc"
