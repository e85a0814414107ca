// Checks the window's description as the program is built, with the builder's own rules, and
// that its list holds the sign names in their order: each fault is printed as
// "file:line:column: what is wrong" and fails the build.
//
// Usage: formcheck Unit1.dfm
#include "Unit1.h"

#include "forms/description/formbuilder.h"
#include "forms/description/formdescription.h"
#include "horoscope/day_texts.h"

#include <QFile>

#include <algorithm>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

// The window shows the rows as its description gives them; the day texts are found by the rows'
// positions in horoscope::SignNames.
QList<forms::FormBuilder::Fault> signNamesDiffer(const forms::FormDescription &form)
{
    const auto list =
        std::find_if(form.children.begin(), form.children.end(),
                     [](const forms::FormDescription &child) { return child.name == u"ListBox1"; });
    if (list == form.children.end())
        return {{form.position, form.name, u"there is no ListBox1 for the sign names"_s}};
    QStringList names;
    for (const std::string_view name : horoscope::SignNames)
        names.append(QString::fromUtf8(name.data(), qsizetype(name.size())));
    for (const forms::FormDescription::Property &property : list->properties) {
        if (property.name == u"Items.Strings") {
            if (property.value.items == names)
                return {};
            return {{property.position, list->name,
                     u"the rows are not horoscope::SignNames: '%1'"_s.arg(names.join(u"', '"))}};
        }
    }
    return {{list->position, list->name, u"the rows are not given; they are the sign names"_s}};
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "Usage: formcheck DESCRIPTION.dfm\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: error: %s\n", argv[1], qUtf8Printable(file.errorString()));
        return 1;
    }
    QString error;
    const auto description =
        forms::FormDescription::parse(QString::fromUtf8(file.readAll()), &error);
    if (!description) {
        std::fprintf(stderr, "%s:%s\n", argv[1], qUtf8Printable(error));
        return 1;
    }
    const QList<forms::FormBuilder::Fault> faults =
        forms::FormBuilder::check(TForm1::staticMetaObject, *description) +
        signNamesDiffer(*description);
    for (const forms::FormBuilder::Fault &fault : faults)
        std::fprintf(stderr, "%s:%s\n", argv[1], qUtf8Printable(fault.toString()));
    return faults.isEmpty() ? 0 : 1;
}
