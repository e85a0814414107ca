#include "Unit1.h"

#include "horoscope/day_texts.h"

TForm1 *Form1 = nullptr;

void TForm1::ListBox1Click(QObject * /*Sender*/)
{
    // The row's position alone links it to its text; without a text the label stays as it is.
    if (const auto text = horoscope::DayTextFor(ListBox1->ItemIndex()))
        Label3->SetCaption(QString::fromLatin1(text->data(), qsizetype(text->size())));
}
