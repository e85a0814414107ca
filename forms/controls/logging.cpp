#include "logging.h"

namespace Forms {
Q_LOGGING_CATEGORY(lcForms, FORMS_LOGGING_CATEGORY)
} // namespace Forms
