// libFuzzer's entry: any bytes, read as a form description. The reader must answer with a
// description or a fault, never both nor neither, and never read outside the text (the address
// sanitizer watches a buffer of exactly the text's length). A description it returns must hold
// only what it read: every object, class, property and value name is a non-empty piece of the
// text, every string stands in it between quotes (with '' for a quote), every number's digits
// stand in it, and there are no more objects than "object" keywords, no more properties than
// '=' signs.
#include "forms/description/formdescription.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

void Require(bool holds)
{
    if (!holds)
        std::abort();
}

class Checker
{
public:
    explicit Checker(QStringView text)
        : text_(text), objects_(text.count(u"object", Qt::CaseInsensitive)),
          properties_(text.count(u'='))
    {
    }

    void Check(const forms::FormDescription &object)
    {
        Require(--objects_ >= 0);
        CheckName(object.name);
        CheckName(object.className);
        for (const forms::FormDescription::Property &property : object.properties) {
            Require(--properties_ >= 0);
            CheckName(property.name);
            CheckValue(property.value);
        }
        for (const forms::FormDescription &child : object.children)
            Check(child);
    }

private:
    void CheckName(const QString &name) { Require(!name.isEmpty() && text_.contains(name)); }

    void CheckString(QString string)
    {
        Require(text_.contains(u'\'' + string.replace(u'\'', QStringLiteral("''")) + u'\''));
    }

    void CheckValue(const forms::FormDescription::Value &value)
    {
        using V = forms::FormDescription::Value;
        switch (value.type) {
        case V::Integer:
            Require(text_.contains(QString::number(value.integer).remove(u'-')));
            break;
        case V::String:
            CheckString(value.text);
            break;
        case V::Name:
            CheckName(value.text);
            break;
        case V::Set:
            for (const QString &member : value.items)
                CheckName(member);
            break;
        case V::List:
            for (const QString &item : value.items)
                CheckString(item);
            break;
        }
    }

    QStringView text_;
    qsizetype objects_;
    qsizetype properties_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString decoded =
        QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    // The text in a buffer of exactly its length, without the terminating null that a QString
    // keeps: a read past its end is a read outside it, which the address sanitizer reports.
    const auto length = static_cast<std::size_t>(decoded.size());
    const auto buffer = std::make_unique<char16_t[]>(length);
    std::copy_n(reinterpret_cast<const char16_t *>(decoded.utf16()), length, buffer.get());
    QString error;
    const auto description =
        forms::FormDescription::parse(QStringView(buffer.get(), decoded.size()), &error);
    if (description.has_value() == !error.isEmpty())
        std::abort(); // either a description or a fault, never both nor neither
    if (description)
        Checker(QStringView(buffer.get(), decoded.size())).Check(*description);
    return 0;
}
