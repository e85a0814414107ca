// The forms layer's messages, in the logging category "<application id>.forms" (for example
// "org.example.horoscope.forms"), which QT_LOGGING_RULES and QLoggingCategory's rules name.
#pragma once

#include <QLoggingCategory>

namespace forms {
Q_DECLARE_LOGGING_CATEGORY(lcForms)
} // namespace forms
