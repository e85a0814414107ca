// What has been typed into a list since the last pause, for type-ahead. Text longer than every
// row can match no row, so only as much of it is kept as the caller's longest row holds, and of
// the rest only its length: a key held down for hours costs no memory, and Backspace still takes
// back one character at a time.
#pragma once

#include <QString>

namespace forms {

class TypedPrefix
{
public:
    // Adds typed text; `longest` is the length of the longest text it is matched against.
    void append(QStringView typed, qsizetype longest);
    void chop(); // Backspace: the last character typed is taken back
    void clear();

    bool isEmpty() const { return text_.isEmpty() && beyond_ == 0; }
    // False when more was typed than the longest text holds: then nothing matches.
    bool fits() const { return beyond_ == 0; }
    // What was typed, when it fits.
    const QString &text() const { return text_; }

private:
    QString text_;
    qsizetype beyond_ = 0; // characters typed past the kept text
};

} // namespace forms
