/*
 * Reads the text by recursive descent, with methods that share one cursor, pos_. An object reads
 * its properties and calls itself for the objects nested in it, and a property's value is read by
 * its first character. The first failure records its message and place and moves the cursor to the
 * end of the text, so the loops still open run out and the whole parse gives nothing, not a
 * partial description.
 */
#include "formdescription.h"

namespace forms {

namespace {

// Holds a view, not a copy, so the text must outlive the parser. The cursor and the error are
// never reset: one parser reads one text, once.
class Parser
{
public:
    explicit Parser(QStringView text) : text_(text) {}

    std::optional<FormDescription> document()
    {
        auto object = readObject();
        skipSpace();
        if (object && !atEnd())
            fail(QStringLiteral("text after the last 'end'"));
        // Text after the last 'end' sets the error while object still holds a value, so the error
        // decides here, not the object.
        if (!error_.isEmpty())
            return std::nullopt;
        return object;
    }

    QString error() const { return error_; }

private:
    std::optional<FormDescription> readObject()
    {
        FormDescription object;
        skipSpace();
        // Taken after the space is skipped, so that it points at the word itself and not at the
        // blanks or comments before it.
        object.position = at(pos_);
        if (!keyword(u"object"))
            return std::nullopt;
        object.name = identifier();
        if (!expect(u':'))
            return std::nullopt;
        object.className = identifier();
        if (object.name.isEmpty() || object.className.isEmpty())
            return fail(QStringLiteral("an object needs a name and a class"));

        // A nested object or a value that failed does not return from here itself; its error ends
        // this loop.
        while (error_.isEmpty()) {
            skipSpace();
            if (atEnd())
                return fail(QStringLiteral("'end' is missing for %1").arg(object.name));
            // Tested before property names, so a property cannot be called End or Object, in any
            // case of letters. Whole words only: EndColor is still a property.
            if (peekKeyword(u"end")) {
                keyword(u"end");
                return object;
            }
            if (peekKeyword(u"object")) {
                if (auto child = readObject())
                    object.children.append(*child);
                continue;
            }
            FormDescription::Property property;
            property.position = at(pos_);
            property.name = identifier();
            if (property.name.isEmpty())
                return fail(QStringLiteral("a property name was expected"));
            if (!expect(u'='))
                return std::nullopt;
            if (auto value = readValue())
                property.value = *value;
            // After a failed value this appends a default one, which does no harm: the error
            // discards the whole object.
            object.properties.append(property);
        }
        return std::nullopt;
    }

    std::optional<FormDescription::Value> readValue()
    {
        using V = FormDescription::Value;
        V value;
        skipSpace();
        const QChar c = peek();
        if (c == u'\'') {
            value.type = V::String;
            value.text = readString();
        } else if (c == u'-' || c.isDigit()) {
            value.type = V::Integer;
            // Steps over the minus or the first digit, so -12 is sliced with its sign. A minus
            // alone, or a number too large for an int such as 2147483648, fails in toInt.
            const qsizetype start = pos_++;
            while (!atEnd() && peek().isDigit())
                ++pos_;
            bool ok = false;
            value.integer = text_.sliced(start, pos_ - start).toInt(&ok);
            if (!ok) {
                pos_ = start; // the fault is the number's
                fail(QStringLiteral("a whole number was expected"));
            }
        } else if (c == u'[') {
            value.type = V::Set;
            ++pos_;
            // An empty set is allowed, but a name must follow each comma: [a, b] gives two items
            // and [a,] fails.
            if (!accept(u']')) {
                do {
                    value.items.append(identifier());
                    if (value.items.last().isEmpty())
                        return fail(QStringLiteral("a name was expected"));
                } while (accept(u','));
                expect(u']');
            }
        } else if (c == u'(') {
            value.type = V::List;
            ++pos_;
            // Strings follow one another with only space between them; a comma fails. At the end
            // of the text peek gives a null character, so an open list fails too.
            while (error_.isEmpty() && !accept(u')')) {
                skipSpace();
                if (peek() != u'\'')
                    return fail(QStringLiteral("a string or ')' was expected"));
                value.items.append(readString());
            }
        } else {
            value.type = V::Name;
            value.text = identifier();
            if (value.text.isEmpty())
                fail(QStringLiteral("a value was expected"));
        }
        if (!error_.isEmpty())
            return std::nullopt;
        return value;
    }

    // The caller has seen the opening quote. A string ends on its own line, and a doubled quote
    // stands for one: 'it''s' gives it's, and '' alone gives an empty string.
    QString readString()
    {
        QString result;
        const qsizetype start = pos_++; // the opening quote
        while (!atEnd()) {
            const QChar c = text_[pos_++];
            if (c == u'\n')
                break;
            if (c != u'\'') {
                result += c;
            } else if (!atEnd() && peek() == u'\'') {
                result += c;
                ++pos_;
            } else {
                return result;
            }
        }
        pos_ = start; // the fault is the string's
        fail(QStringLiteral("a string is not closed"));
        return {};
    }

    // A name, possibly dotted: Font.Name, Items.Strings.
    QString identifier()
    {
        // Gives an empty string, and no error, where no name starts; the callers decide whether
        // that is a fault.
        skipSpace();
        const qsizetype start = pos_;
        while (!atEnd() && (peek().isLetterOrNumber() || peek() == u'_' || peek() == u'.'))
            ++pos_;
        return text_.sliced(start, pos_ - start).toString();
    }

    bool peekKeyword(QStringView word)
    {
        skipSpace();
        const qsizetype end = pos_ + word.size();
        // The order matters: startsWith proves that the text reaches to end, so text_[end] is read
        // only within it.
        return text_.sliced(pos_).startsWith(word, Qt::CaseInsensitive) &&
               (end == text_.size() || !(text_[end].isLetterOrNumber() || text_[end] == u'_'));
    }

    bool keyword(QStringView word)
    {
        if (!peekKeyword(word)) {
            fail(QStringLiteral("'%1' was expected").arg(word));
            return false;
        }
        pos_ += word.size();
        return true;
    }

    bool accept(QChar c)
    {
        skipSpace();
        if (atEnd() || peek() != c)
            return false;
        ++pos_;
        return true;
    }

    bool expect(QChar c)
    {
        if (accept(c))
            return true;
        fail(QStringLiteral("'%1' was expected").arg(c));
        return false;
    }

    void skipSpace()
    {
        while (!atEnd()) {
            if (peek().isSpace()) {
                ++pos_;
            } else if (text_.sliced(pos_).startsWith(u"//")) {
                // Stops at the line break, which the outer loop then skips as space.
                while (!atEnd() && peek() != u'\n')
                    ++pos_;
            } else {
                break;
            }
        }
    }

    // Returns nullopt so that a reader can fail and return in one statement. Later messages are
    // dropped, as they would only follow from the jump to the end.
    std::nullopt_t fail(const QString &message)
    {
        if (error_.isEmpty()) {
            // The place is worked out before the cursor moves, so a caller that wants another
            // place sets pos_ first.
            const FormDescription::Position where = at(std::min(pos_, text_.size()));
            error_ = QStringLiteral("%1:%2: %3").arg(where.line).arg(where.column).arg(message);
        }
        pos_ = text_.size();
        return std::nullopt;
    }

    // The line and column of a place in the text. Places are asked for in the order of the
    // text, so the count goes on from the last place asked for.
    FormDescription::Position at(qsizetype pos)
    {
        // A place before the last one cannot be counted backwards, so the count starts again from
        // the top.
        if (pos < counted_) {
            counted_ = 0;
            line_ = 1;
            lineStart_ = 0;
        }
        for (; counted_ < pos; ++counted_) {
            if (text_[counted_] == u'\n') {
                ++line_;
                lineStart_ = counted_ + 1;
            }
        }
        return {int(line_), int(pos - lineStart_ + 1)};
    }

    bool atEnd() const { return pos_ >= text_.size(); }
    // The next character, or a null character at the end of the text.
    QChar peek() const { return atEnd() ? QChar() : text_[pos_]; }

    QStringView text_;
    qsizetype pos_ = 0;
    // Empty means that nothing has failed yet; the loops and results depend on it.
    QString error_;
    qsizetype counted_ = 0; // the text before this is counted into line_ and lineStart_
    qsizetype line_ = 1;
    qsizetype lineStart_ = 0;
};

} // namespace

std::optional<FormDescription> FormDescription::parse(QStringView text, QString *error)
{
    Parser parser(text);
    auto result = parser.document();
    // Written on success too, as an empty string, so no earlier message is left in it.
    if (error)
        *error = parser.error();
    return result;
}

} // namespace forms
