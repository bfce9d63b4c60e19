#ifndef KIVUTILS_H
#define KIVUTILS_H

// The kiv* utility functions, with the logging calls kivDebug and kivError.
#include "tkivlog.h"

#endif // KIVUTILS_H
