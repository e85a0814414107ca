// Builds a form from its description: makes the controls it names, sets the form's fields to
// them, writes their properties and binds their events to the form's handlers. The same rules
// check a description against a form's class without building anything, as the build does.
#pragma once

#include "formdescription.h"

#include <QList>
#include <QString>

class QMetaObject;
class QObject;
class QWidget;

namespace forms {

class FormBuilder
{
public:
    // Something in a description that cannot be built: where, in which object, and what.
    struct Fault
    {
        FormDescription::Position position;
        QString object;
        QString message;

        QString toString() const; // "line:column: object Name: message"
    };

    // Builds the description onto `form`, making its controls on `controlParent`. What cannot be
    // built is left out, with a warning.
    static void build(QObject *form, QWidget *controlParent, const FormDescription &description);

    // Builds onto `form` the description built into the program for its class, the resource
    // ":/forms/<class name>.dfm". Without one, or with one that cannot be read, the program ends
    // with a message that says what is wrong.
    static void buildBuiltIn(QObject *form, QWidget *controlParent);

    // What building the description onto a form of class `form` would find wrong.
    static QList<Fault> check(const QMetaObject &form, const FormDescription &description);
};

} // namespace forms
