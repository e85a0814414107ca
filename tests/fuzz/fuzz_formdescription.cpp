// libFuzzer's entry: any bytes, read as a form description. The reader must answer with a
// description or a fault, never read outside the text, and a description it returns must hold
// only what it read.
#include "forms/formdescription.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

void Check(const FormDescription &object)
{
    if (object.name.isEmpty() || object.className.isEmpty())
        std::abort(); // an object always has a name and a class
    for (const FormDescription &child : object.children)
        Check(child);
}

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
        FormDescription::Parse(QStringView(buffer.get(), decoded.size()), &error);
    if (description.has_value() == !error.isEmpty())
        std::abort(); // either a description or a fault, never both nor neither
    if (description)
        Check(*description);
    return 0;
}
