#include "Unit1.h"

#include "horoscope/day_texts.h"

#include <QStringList>

#include <algorithm>

TForm1 *Form1 = nullptr;

namespace {

// The day line as it is heard: each column's heading followed by its field, as they stand, for
// the columns that have one: "Благоприятные 24,30,2,6,12,16. Неблагоприятные 26,5,18."
QString HeardUnderHeadings(const QString &headings, const QString &days)
{
    const QStringList titles = headings.split(u' ', Qt::SkipEmptyParts);
    const QStringList fields = days.split(u' ', Qt::SkipEmptyParts);
    QStringList heard;
    for (qsizetype column = 0; column < std::min(titles.size(), fields.size()); ++column)
        heard.append(titles[column] + u' ' + fields[column] + u'.');
    return heard.join(u' ');
}

} // namespace

void TForm1::ListBox1Click(QObject * /*Sender*/)
{
    // The row's position alone links it to its text; without a text the label stays as it is.
    const int row = ListBox1->ItemIndex();
    if (const auto text = horoscope::DayTextFor(row)) {
        const QString days = QString::fromLatin1(text->data(), qsizetype(text->size()));
        Label3->SetCaption(days);
        // A screen reader says the chosen sign's days after its name.
        ListBox1->SetItemDescription(row, HeardUnderHeadings(Label2->Caption(), days));
    }
}
