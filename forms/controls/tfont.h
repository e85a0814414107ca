// A control's font as a description gives it: a family, a height in pixels, a style and the
// colour of the text. A family that is missing on this machine is stood in for by a look-alike.
#pragma once

#include "tcolor.h"

#include <QFont>
#include <QMetaType>

#include <optional>

class TFont
{
    Q_GADGET
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
    Q_PROPERTY(TFontStyles Style READ Style WRITE SetStyle)
    Q_PROPERTY(forms::TColor Color READ Color WRITE SetColor)

public:
    enum TFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
    Q_DECLARE_FLAGS(TFontStyles, TFontStyle)
    Q_FLAG(TFontStyles)

    TFont() = default;
    TFont(const QFont &font, std::optional<TColor> color) : font_(font), color_(color) {}

    QString Name() const { return font_.family(); }
    void SetName(const QString &name);
    int Height() const { return font_.pixelSize(); } // the characters' height in pixels
    void SetHeight(int height) { font_.setPixelSize(height); }
    TFontStyles Style() const;
    void SetStyle(TFontStyles style);
    TColor Color() const { return color_.value_or(clWindowText); }
    void SetColor(TColor color) { color_ = color; }

    const QFont &font() const { return font_; }
    // The text's colour, if one was given; without one a control takes its form's.
    std::optional<TColor> color() const { return color_; }

private:
    QFont font_;
    std::optional<TColor> color_;
};
Q_DECLARE_OPERATORS_FOR_FLAGS(TFont::TFontStyles)
