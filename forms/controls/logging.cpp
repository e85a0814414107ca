#include "logging.h"

namespace forms {
Q_LOGGING_CATEGORY(lcForms, FORMS_LOGGING_CATEGORY)
} // namespace forms
