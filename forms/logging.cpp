#include "logging.h"

Q_LOGGING_CATEGORY(formsLog, "forms")
