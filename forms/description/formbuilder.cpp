#include "formbuilder.h"

#include "forms/controls/logging.h"
#include "forms/controls/tbitbtn.h"
#include "forms/controls/tlabel.h"
#include "forms/controls/tlistbox.h"

#include <QFile>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace forms {

namespace {

// The classes of control that a description can name.
struct ControlClass
{
    const QMetaObject *metaObject;
    QWidget *(*create)(QWidget *parent);
};

template <class Control> QWidget *create(QWidget *parent)
{
    return new Control(parent);
}

const ControlClass *controlClass(const QString &name)
{
    static const std::array<ControlClass, 3> classes = {{
        {&TLabel::staticMetaObject, create<TLabel>},
        {&TListBox::staticMetaObject, create<TListBox>},
        {&TBitBtn::staticMetaObject, create<TBitBtn>},
    }};
    for (const ControlClass &candidate : classes) {
        if (name == QLatin1StringView(candidate.metaObject->className()))
            return &candidate;
    }
    return nullptr;
}

// A name of a description as the meta-object system spells it, without a copy on the heap: names
// are short and in ASCII.
class Latin1Name
{
public:
    explicit Latin1Name(QStringView name)
    {
        for (const QChar c : name)
            text_.append(char(c.unicode() < 0x80 ? c.unicode() : '?'));
        text_.append('\0');
    }
    const char *data() const { return text_.constData(); }

private:
    QVarLengthArray<char, 64> text_;
};

// The value of a description as the property's type: an integer, True or False, a string, a
// list of strings, an enumeration's key or a set of a flag's keys. Nothing, and the reason, when
// the value does not fit the type.
QVariant convert(const FormDescription::Value &value, const QMetaProperty &property, QString *error)
{
    using V = FormDescription::Value;
    const QMetaType type = property.metaType();
    if (property.isEnumType()) {
        const QMetaEnum enumerator = property.enumerator();
        const QString name = QString::fromLatin1(enumerator.enumName());
        if (value.type != (enumerator.isFlag() ? V::Set : V::Name)) {
            *error = (enumerator.isFlag() ? u"a set of %1 was expected"_s : u"a %1 was expected"_s)
                         .arg(name);
            return {};
        }
        int result = 0;
        for (const QString &key : enumerator.isFlag() ? value.items : QStringList{value.text}) {
            bool ok = false;
            result |= enumerator.keyToValue(Latin1Name(key).data(), &ok);
            if (!ok) {
                *error = u"%1 is not a %2"_s.arg(key, name);
                return {};
            }
        }
        return QVariant(type, &result);
    }
    switch (type.id()) {
    case QMetaType::Int:
        if (value.type == V::Integer)
            return value.integer;
        *error = u"a whole number was expected"_s;
        return {};
    case QMetaType::Bool:
        if (value.type == V::Name && value.text.compare(u"True", Qt::CaseInsensitive) == 0)
            return true;
        if (value.type == V::Name && value.text.compare(u"False", Qt::CaseInsensitive) == 0)
            return false;
        *error = u"True or False was expected"_s;
        return {};
    case QMetaType::QString:
        if (value.type == V::String)
            return value.text;
        *error = u"a string was expected"_s;
        return {};
    case QMetaType::QStringList:
        if (value.type == V::List)
            return value.items;
        *error = u"a list of strings was expected"_s;
        return {};
    default:
        *error = u"it cannot be set from a description"_s;
        return {};
    }
}

// The signal of `metaObject` named `name`: the event a description binds. The class's own first,
// then its bases', as a name in a class hides the same name in its bases: the events are the
// controls' own, and are found before the many methods of the toolkit's classes.
QMetaMethod signalNamed(const QMetaObject &metaObject, const QString &name)
{
    const QByteArray wanted = name.toUtf8();
    for (const QMetaObject *type = &metaObject; type; type = type->superClass()) {
        for (int i = type->methodOffset(); i < type->methodCount(); ++i) {
            const QMetaMethod method = type->method(i);
            if (method.methodType() == QMetaMethod::Signal && method.name() == wanted)
                return method;
        }
    }
    return {};
}

class Builder
{
public:
    // Builds onto `form`, its controls on `controlParent`, or only checks where there is no form.
    Builder(const QMetaObject &formClass, QObject *form, QWidget *controlParent)
        : formClass_(formClass), form_(form), controlParent_(controlParent)
    {
    }

    QList<FormBuilder::Fault> build(const FormDescription &description)
    {
        if (description.className != QLatin1StringView(formClass_.className()))
            fault(description.position, description,
                  u"describes a %1, not a %2"_s.arg(description.className, formClass_.className()));
        if (form_)
            form_->setObjectName(description.name);
        apply(description, formClass_, form_);

        for (const FormDescription &child : description.children) {
            const ControlClass *type = controlClass(child.className);
            if (!type) {
                fault(child.position, child, u"class %1 is unknown"_s.arg(child.className));
                continue;
            }
            // The field first: a control is made only for a field that can hold it, and is set
            // to it before its events can fire. A refused control's settings are still checked.
            const QMetaProperty field =
                formClass_.property(formClass_.indexOfProperty(Latin1Name(child.name).data()));
            const QMetaObject *fieldClass =
                field.isValid() ? field.metaType().metaObject() : nullptr;
            QWidget *control = nullptr;
            if (!fieldClass || !field.isWritable()) {
                fault(child.position, child, u"the form has no field %1"_s.arg(child.name));
            } else if (!type->metaObject->inherits(fieldClass)) {
                fault(child.position, child,
                      u"the form's field %1 cannot hold a %2"_s.arg(child.name, child.className));
            } else if (form_) {
                control = type->create(controlParent_);
                control->setObjectName(child.name);
                field.write(form_, QVariant::fromValue<QObject *>(control));
            }
            for (const FormDescription &nested : child.children)
                fault(
                    nested.position, nested,
                    u"is inside %1, which cannot hold controls; it is left out"_s.arg(child.name));
            apply(child, *type->metaObject, control);
        }
        return faults_;
    }

private:
    // A property as it is written: the value of a name, or the members of a value (Font.Name,
    // Font.Height) that are written to it together.
    struct Write
    {
        int index; // the property's, in the order its class declares them
        QMetaProperty property;
        const FormDescription::Property *first;
        QVariant value;
        std::vector<std::pair<QMetaProperty, QVariant>> members;
    };

    // Writes the properties of `description` in the order their class declares them, and then
    // binds its events; `target` is null where the builder only checks.
    void apply(const FormDescription &description, const QMetaObject &metaObject, QObject *target)
    {
        std::vector<Write> writes;
        writes.reserve(std::size_t(description.properties.size()));
        std::vector<std::pair<const FormDescription::Property *, QMetaMethod>> events;
        for (const FormDescription::Property &given : description.properties) {
            const QStringView whole = given.name;
            const qsizetype dot = whole.indexOf(u'.');
            const QStringView memberName = dot < 0 ? QStringView() : whole.sliced(dot + 1);
            const int index = metaObject.indexOfProperty(
                Latin1Name(whole.first(dot < 0 ? whole.size() : dot)).data());
            if (index < 0) {
                if (const QMetaMethod signal = signalNamed(metaObject, given.name);
                    signal.isValid())
                    events.emplace_back(&given, signal);
                else
                    fault(given.position, description,
                          u"%1 has no property %2"_s.arg(metaObject.className(), given.name));
                continue;
            }
            // A member of a value that is a gadget, or the Strings of a list of strings.
            const QMetaProperty property = metaObject.property(index);
            const bool isMember = !memberName.isEmpty() &&
                                  !(property.metaType() == QMetaType::fromType<QStringList>() &&
                                    memberName == u"Strings");
            QMetaProperty written = property;
            if (isMember) {
                const QMetaObject *value = property.metaType().flags() & QMetaType::IsGadget
                                               ? property.metaType().metaObject()
                                               : nullptr;
                written =
                    value ? value->property(value->indexOfProperty(Latin1Name(memberName).data()))
                          : QMetaProperty();
            }
            if (!written.isValid() || !written.isWritable()) {
                fault(given.position, description,
                      u"%1 has no property %2"_s.arg(metaObject.className(), given.name));
                continue;
            }
            QString error;
            QVariant value = convert(given.value, written, &error);
            if (!value.isValid()) {
                fault(given.position, description, u"%1: %2"_s.arg(given.name, error));
                continue;
            }
            auto write = std::find_if(writes.begin(), writes.end(),
                                      [index](const Write &w) { return w.index == index; });
            if (write == writes.end())
                write = writes.insert(writes.end(), {index, property, &given, {}, {}});
            if (isMember)
                write->members.emplace_back(written, std::move(value));
            else
                write->value = std::move(value);
        }

        std::stable_sort(writes.begin(), writes.end(),
                         [](const Write &a, const Write &b) { return a.index < b.index; });
        if (target) {
            for (Write &write : writes) {
                QVariant value = write.members.empty() ? write.value : write.property.read(target);
                for (const auto &[member, memberValue] : write.members)
                    member.writeOnGadget(value.data(), memberValue);
                if (!write.property.write(target, value))
                    fault(write.first->position, description,
                          u"cannot set %1"_s.arg(write.first->name));
            }
        }
        for (const auto &[given, signal] : events)
            bind(description, *given, signal, target);
    }

    // Connects the event (a signal named On...) to the form's handler of that name.
    void bind(const FormDescription &description, const FormDescription::Property &given,
              const QMetaMethod &signal, QObject *target)
    {
        const QString handler =
            given.value.type == FormDescription::Value::Name ? given.value.text : QString();
        const QByteArray signature =
            handler.toUtf8() + signal.methodSignature().mid(signal.name().size());
        const int slot = handler.isEmpty() ? -1 : formClass_.indexOfMethod(signature);
        if (slot < 0 ||
            (target && !QObject::connect(target, signal, form_, formClass_.method(slot))))
            fault(given.position, description,
                  u"cannot bind %1 to %2"_s.arg(given.name,
                                                handler.isEmpty() ? u"this value"_s : handler));
    }

    void fault(const FormDescription::Position &position, const FormDescription &object,
               const QString &message)
    {
        faults_.append({position, object.name, message});
    }

    const QMetaObject &formClass_;
    QObject *form_;
    QWidget *controlParent_;
    QList<FormBuilder::Fault> faults_;
};

} // namespace

QString FormBuilder::Fault::toString() const
{
    return u"%1:%2: object %3: %4"_s.arg(position.line).arg(position.column).arg(object, message);
}

void FormBuilder::build(QObject *form, QWidget *controlParent, const FormDescription &description)
{
    for (const Fault &fault : Builder(*form->metaObject(), form, controlParent).build(description))
        qCWarning(lcForms, "Form description, %s", qUtf8Printable(fault.toString()));
}

void FormBuilder::buildBuiltIn(QObject *form, QWidget *controlParent)
{
    // The description is part of the program: without it there is no window to show, so a
    // missing or broken one ends the program at once, saying where it is broken.
    const QString path = u":/forms/%1.dfm"_s.arg(form->metaObject()->className());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("Form description %s: %s", qUtf8Printable(path), qUtf8Printable(file.errorString()));
    QString error;
    const auto description = FormDescription::parse(QString::fromUtf8(file.readAll()), &error);
    if (!description)
        qFatal("Form description %s:%s", qUtf8Printable(path), qUtf8Printable(error));
    build(form, controlParent, *description);
}

QList<FormBuilder::Fault> FormBuilder::check(const QMetaObject &form,
                                             const FormDescription &description)
{
    return Builder(form, nullptr, nullptr).build(description);
}

} // namespace forms
