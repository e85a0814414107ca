// Builds a form from its description: makes the controls it names, sets the form's fields to
// them, writes their properties and binds their events to the form's handlers. The same rules
// check a description against a form's class without building anything, as the build does.
#pragma once

#include "formdescription.h"

#include <QList>
#include <QString>

class QMetaObject;
class TForm;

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

    // Builds the description onto `form`. What cannot be built is left out, with a warning.
    static void build(TForm *form, const FormDescription &description);

    // What building the description onto a form of class `form` would find wrong.
    static QList<Fault> check(const QMetaObject &form, const FormDescription &description);
};
