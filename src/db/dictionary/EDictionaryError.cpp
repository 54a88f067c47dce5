/*
 * Keeps the administrator's message as the exception text.
 */
#include "EDictionaryError.h"

EDictionaryError::EDictionaryError(const QString& message) : std::runtime_error(message.toStdString()) {}
