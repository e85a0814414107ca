// A form's description: the objects of a window, their class, their properties and the event
// handlers they are bound to, read from a small text format:
//
//   object Form1: TForm1
//     Caption = 'Title'
//     Font.Style = [fsBold, fsItalic]
//     object ListBox1: TListBox
//       Items.Strings = (
//         'first'
//         'second')
//       OnClick = ListBox1Click
//     end
//   end
//
// A value is an integer, a string in single quotes ('' stands for one quote), a name, a set of
// names in brackets or a list of strings in parentheses. Lines may hold several properties, and
// comments run from // to the end of the line.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace forms {

class FormDescription
{
public:
    struct Value
    {
        enum Type { Integer, String, Name, Set, List };
        Type type = Integer;
        int integer = 0;
        QString text;      // a String or a Name
        QStringList items; // the members of a Set or a List
    };

    // Where a property or an object starts in the text, counted from 1.
    struct Position
    {
        int line = 0;
        int column = 0;
    };

    struct Property
    {
        QString name;
        Value value;
        Position position;
    };

    QString name;
    QString className;
    QList<Property> properties;
    QList<FormDescription> children;
    Position position;

    // The description of one object and all it holds; on a fault, nothing and the reason after
    // the line and column it was found at, "line:column: reason".
    static std::optional<FormDescription> parse(QStringView text, QString *error = nullptr);
};

} // namespace forms
