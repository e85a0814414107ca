// The forms layer's messages, in the logging category "forms".
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(formsLog)
