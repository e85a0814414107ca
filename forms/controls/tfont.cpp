#include "tfont.h"

#include <QFontDatabase>

using namespace Qt::Literals::StringLiterals;

namespace {

// The font family for a font name: where a Windows font is missing, a look-alike with Cyrillic
// that the setup installs, so that the window looks the same on every machine. The family is
// chosen once, here: a font that asks for a missing family first has the toolkit look up that
// family's fallbacks, at some cost, for every font made.
QStringList fontFamilies(const QString &name)
{
    if (name == u"MS Sans Serif") {
        static const bool installed = QFontDatabase::families().contains(name);
        return {installed ? name : u"Liberation Sans"_s};
    }
    return {name};
}

} // namespace

void TFont::SetName(const QString &name)
{
    font_.setFamilies(fontFamilies(name));
}

TFont::TFontStyles TFont::Style() const
{
    TFontStyles style;
    style.setFlag(fsBold, font_.bold());
    style.setFlag(fsItalic, font_.italic());
    style.setFlag(fsUnderline, font_.underline());
    style.setFlag(fsStrikeOut, font_.strikeOut());
    return style;
}

void TFont::SetStyle(TFontStyles style)
{
    font_.setBold(style.testFlag(fsBold));
    font_.setItalic(style.testFlag(fsItalic));
    font_.setUnderline(style.testFlag(fsUnderline));
    font_.setStrikeOut(style.testFlag(fsStrikeOut));
}
