// The floor for the start-up benchmark: a Qt Widgets window with one label in the default font,
// what every Qt program with text pays before it draws.
#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QLabel window(QStringLiteral("гороскоп"));
    window.move(178, 116);
    window.resize(599, 459);
    window.show();
    return QApplication::exec();
}
