/*
 * Splits what is typed into kept text and a count of overflow, which Backspace uses up first.
 */
#include "typedprefix.h"

#include <algorithm>

namespace forms {

void TypedPrefix::append(QStringView typed, qsizetype longest)
{
    // After an overflow no more is kept, or text_ would have a gap.
    const qsizetype kept =
        fits() ? std::clamp(longest - text_.size(), qsizetype(0), typed.size()) : 0;
    text_.append(typed.first(kept));
    beyond_ += typed.size() - kept;
}

void TypedPrefix::chop()
{
    if (beyond_ > 0)
        --beyond_;
    else
        text_.chop(1);
}

void TypedPrefix::clear()
{
    text_.clear();
    beyond_ = 0;
}

} // namespace forms
