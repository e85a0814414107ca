#include "formdescription.h"

namespace {

class Parser
{
public:
    explicit Parser(QStringView text) : text_(text) {}

    std::optional<FormDescription> Document()
    {
        auto object = Object();
        SkipSpace();
        if (object && !AtEnd())
            Fail(QStringLiteral("text after the last 'end'"));
        if (!error_.isEmpty())
            return std::nullopt;
        return object;
    }

    QString Error() const { return error_; }

private:
    std::optional<FormDescription> Object()
    {
        FormDescription object;
        if (!Keyword(u"object"))
            return std::nullopt;
        object.name = Identifier();
        if (!Expect(u':'))
            return std::nullopt;
        object.className = Identifier();
        if (object.name.isEmpty() || object.className.isEmpty())
            return Fail(QStringLiteral("an object needs a name and a class"));

        while (error_.isEmpty()) {
            SkipSpace();
            if (AtEnd())
                return Fail(QStringLiteral("'end' is missing for %1").arg(object.name));
            if (PeekKeyword(u"end")) {
                Keyword(u"end");
                return object;
            }
            if (PeekKeyword(u"object")) {
                if (auto child = Object())
                    object.children.append(*child);
                continue;
            }
            FormDescription::Property property;
            property.name = Identifier();
            if (property.name.isEmpty())
                return Fail(QStringLiteral("a property name was expected"));
            if (!Expect(u'='))
                return std::nullopt;
            if (auto value = Value())
                property.value = *value;
            object.properties.append(property);
        }
        return std::nullopt;
    }

    std::optional<FormDescription::Value> Value()
    {
        using V = FormDescription::Value;
        V value;
        SkipSpace();
        const QChar c = Peek();
        if (c == u'\'') {
            value.type = V::String;
            value.text = String();
        } else if (c == u'-' || c.isDigit()) {
            value.type = V::Integer;
            const qsizetype start = pos_++;
            while (!AtEnd() && Peek().isDigit())
                ++pos_;
            bool ok = false;
            value.integer = text_.sliced(start, pos_ - start).toInt(&ok);
            if (!ok)
                Fail(QStringLiteral("a whole number was expected"));
        } else if (c == u'[') {
            value.type = V::Set;
            ++pos_;
            if (!Accept(u']')) {
                do
                    value.items.append(Identifier());
                while (Accept(u','));
                if (Expect(u']') && value.items.contains(QString()))
                    Fail(QStringLiteral("a name is missing in the set"));
            }
        } else if (c == u'(') {
            value.type = V::List;
            ++pos_;
            while (error_.isEmpty() && !Accept(u')')) {
                SkipSpace();
                if (Peek() != u'\'')
                    return Fail(QStringLiteral("a string or ')' was expected"));
                value.items.append(String());
            }
        } else {
            value.type = V::Name;
            value.text = Identifier();
            if (value.text.isEmpty())
                Fail(QStringLiteral("a value was expected"));
        }
        if (!error_.isEmpty())
            return std::nullopt;
        return value;
    }

    QString String()
    {
        QString result;
        ++pos_; // the opening quote
        while (!AtEnd()) {
            const QChar c = text_[pos_++];
            if (c == u'\n')
                break;
            if (c != u'\'') {
                result += c;
            } else if (!AtEnd() && Peek() == u'\'') {
                result += c;
                ++pos_;
            } else {
                return result;
            }
        }
        Fail(QStringLiteral("a string is not closed"));
        return {};
    }

    // A name, possibly dotted: Font.Name, Items.Strings.
    QString Identifier()
    {
        SkipSpace();
        const qsizetype start = pos_;
        while (!AtEnd() && (Peek().isLetterOrNumber() || Peek() == u'_' || Peek() == u'.'))
            ++pos_;
        return text_.sliced(start, pos_ - start).toString();
    }

    bool PeekKeyword(QStringView word)
    {
        SkipSpace();
        const qsizetype end = pos_ + word.size();
        return text_.sliced(pos_).startsWith(word, Qt::CaseInsensitive) &&
               (end == text_.size() || !(text_[end].isLetterOrNumber() || text_[end] == u'_'));
    }

    bool Keyword(QStringView word)
    {
        if (!PeekKeyword(word)) {
            Fail(QStringLiteral("'%1' was expected").arg(word));
            return false;
        }
        pos_ += word.size();
        return true;
    }

    bool Accept(QChar c)
    {
        SkipSpace();
        if (AtEnd() || Peek() != c)
            return false;
        ++pos_;
        return true;
    }

    bool Expect(QChar c)
    {
        if (Accept(c))
            return true;
        Fail(QStringLiteral("'%1' was expected").arg(c));
        return false;
    }

    void SkipSpace()
    {
        while (!AtEnd()) {
            if (Peek().isSpace()) {
                ++pos_;
            } else if (text_.sliced(pos_).startsWith(u"//")) {
                while (!AtEnd() && Peek() != u'\n')
                    ++pos_;
            } else {
                break;
            }
        }
    }

    std::nullopt_t Fail(const QString &message)
    {
        if (error_.isEmpty()) {
            const qsizetype line = text_.first(std::min(pos_, text_.size())).count(u'\n') + 1;
            error_ = QStringLiteral("line %1: %2").arg(line).arg(message);
        }
        pos_ = text_.size();
        return std::nullopt;
    }

    bool AtEnd() const { return pos_ >= text_.size(); }
    // The next character, or a null character at the end of the text.
    QChar Peek() const { return AtEnd() ? QChar() : text_[pos_]; }

    QStringView text_;
    qsizetype pos_ = 0;
    QString error_;
};

} // namespace

std::optional<FormDescription> FormDescription::Parse(QStringView text, QString *error)
{
    Parser parser(text);
    auto result = parser.Document();
    if (error)
        *error = parser.Error();
    return result;
}
