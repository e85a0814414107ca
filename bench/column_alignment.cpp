// Measures, in the window's real fonts, where each sign's unfavourable days start against the
// heading «Неблагоприятные» above them. The runs of spaces in the day lines were set for the
// original fonts; this shows how well they still line up with the fonts found here.
#include "horoscope/day_texts.h"
#include "ui/Unit1.h"

#include <QApplication>
#include <QFontInfo>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const auto form = TForm::Create<TForm1>();

    const QString headings = form->Label2->Caption();
    const qsizetype second = headings.indexOf(u"Неблагоприятные");
    const int headingX =
        form->Label2->x() + form->Label2->fontMetrics().horizontalAdvance(headings.first(second));
    std::printf(
        "fonts: headings %s %dpx, days %s %dpx\n",
        qUtf8Printable(QFontInfo(form->Label2->font()).family()), form->Label2->font().pixelSize(),
        qUtf8Printable(QFontInfo(form->Label3->font()).family()), form->Label3->font().pixelSize());
    std::printf("heading «Неблагоприятные» starts at x = %d\n\n", headingX);
    std::printf("%-4s %-10s %8s %8s\n", "row", "sign", "days at", "offset");
    for (int row = 0; row < int(horoscope::SignCount); ++row) {
        form->ListBox1->SetItemIndex(row);
        form->ListBox1Click(form->ListBox1);
        const QString text = form->Label3->Caption();
        // The unfavourable days begin after the first run of spaces.
        qsizetype unfavourable = text.indexOf(u' ');
        while (unfavourable < text.size() && text[unfavourable] == u' ')
            ++unfavourable;
        const auto name = horoscope::SignNames[std::size_t(row)];
        if (unfavourable >= text.size()) {
            std::printf("%-4d %-10s %8s %8s\n", row, std::string(name).c_str(), "-", "-");
            continue;
        }
        const int x = form->Label3->x() +
                      form->Label3->fontMetrics().horizontalAdvance(text.first(unfavourable));
        std::printf("%-4d %-*s %8d %+8d\n", row,
                    int(10 + qsizetype(name.size()) -
                        QString::fromUtf8(name.data(), qsizetype(name.size())).size()),
                    std::string(name).c_str(), x, x - headingX);
    }
    return 0;
}
