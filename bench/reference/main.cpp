// The yardstick for the start-up benchmark: the same window written straight on Qt Widgets, with
// the same controls, texts, fonts, colours, tooltips and pictures, and no forms layer, in the
// cheapest way we know: the font family chosen once (a missing family makes Qt look up its
// fallbacks for every font), pictures built in as pixels (read as files, they have every image
// format plugin loaded to ask whether they are theirs), and every font set before its text.
#include "horoscope/day_texts.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>

namespace {

#include "forms/controls/close.xpm"
#include "ui/horoscope.xpm"

QFont Font(int pixels, bool bold, bool italic)
{
    static const QString family = QFontDatabase::families().contains(u"MS Sans Serif")
                                      ? QStringLiteral("MS Sans Serif")
                                      : QStringLiteral("Liberation Sans");
    QFont font;
    font.setFamilies({family});
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

QLabel *Label(QWidget *parent, int left, int top, const QString &text, const QFont &font,
              const QColor &color)
{
    auto *label = new QLabel(parent);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    const QFontMetrics metrics(font);
    label->setGeometry(left, top,
                       metrics.horizontalAdvance(text.isEmpty() ? QStringLiteral(" ") : text),
                       metrics.height());
    return label;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setWindowIcon(QIcon(QPixmap(horoscope_icon)));

    QScrollArea window;
    window.setFrameShape(QFrame::NoFrame);
    window.setWidgetResizable(true);
    auto *client = new QWidget;
    window.setWidget(client);
    window.setWindowTitle(QStringLiteral("\"гороскоп\""));
    window.move(178, 116);
    window.resize(599, 459);
    window.setFont(Font(11, false, false));
    QPalette yellow = client->palette();
    yellow.setColor(QPalette::Window, QColor(255, 255, 0));
    client->setPalette(yellow);
    client->setAutoFillBackground(true);

    Label(client, 240, 48, QStringLiteral("гороскоп с 22 ноября по 23 декабря"),
          Font(16, true, true), QColor(255, 0, 0));
    Label(client, 184, 128, QStringLiteral("Благоприятные                   Неблагоприятные"),
          Font(16, true, true), QColor(128, 0, 128));
    auto *days = Label(client, 240, 208, QString(), window.font(), Qt::black);

    auto *list = new QListWidget(client);
    list->setGeometry(8, 24, 153, 313);
    list->setFont(Font(16, true, false));
    for (std::string_view name : horoscope::SignNames) {
        auto *item = new QListWidgetItem(QString::fromUtf8(name.data(), qsizetype(name.size())));
        item->setSizeHint(QSize(0, 20));
        list->addItem(item);
    }
    list->setToolTip(QStringLiteral("выберите свой знак задиака  и нажмите Entor"));
    QObject::connect(list, &QListWidget::itemSelectionChanged, days, [list, days] {
        if (const auto text = horoscope::DayTextFor(list->currentRow())) {
            days->setText(QString::fromLatin1(text->data(), qsizetype(text->size())));
            days->adjustSize();
        }
    });

    auto *close = new QPushButton(client);
    close->setGeometry(400, 296, 75, 25);
    close->setFont(Font(13, false, false));
    close->setIcon(QIcon(QPixmap(close_picture)));
    close->setText(QStringLiteral("&Close"));
    close->setIconSize(QSize(18, 18));
    close->setToolTip(QStringLiteral("выберите Close для выхода из программы"));
    QObject::connect(close, &QPushButton::clicked, &window, &QWidget::close);

    window.show();
    return QApplication::exec();
}
