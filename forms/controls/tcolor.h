// The colours a description names: the sixteen standard colours, which are fixed, and the
// system's colours, which follow the theme.
#pragma once

#include <QColor>
#include <QObject>
#include <QPalette>

#include <variant>

namespace forms {
Q_NAMESPACE

enum TColor {
    clBlack,
    clMaroon,
    clGreen,
    clOlive,
    clNavy,
    clPurple,
    clTeal,
    clGray,
    clSilver,
    clRed,
    clLime,
    clYellow,
    clBlue,
    clFuchsia,
    clAqua,
    clWhite,
    clWindow,     // the background of lists and text fields
    clWindowText, // the text on windows
    clBtnFace,    // the face of buttons
};
Q_ENUM_NS(TColor)

// A colour as it is drawn: fixed, or the system's colour in a role of the theme's palette.
using ColorValue = std::variant<QColor, QPalette::ColorRole>;

ColorValue colorValue(TColor color);

} // namespace forms

// TColor and its values keep the class library's global names. They are declared in the
// namespace for Qt's meta-object system, which lets a description name them (Color = clRed) and
// knows enumerations only of a class or a namespace; properties name the type as forms::TColor,
// as the meta-object system looks it up.
using forms::TColor;
using enum forms::TColor;
