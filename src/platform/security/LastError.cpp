/*
 * Keeps one error code per thread, starting at zero.
 */
#include "LastError.h"

namespace {
thread_local quint32 t_lastError = 0;
}

quint32 LastError::get() { return t_lastError; }

void LastError::set(quint32 code) { t_lastError = code; }
