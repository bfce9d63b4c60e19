#ifndef KIVTRANSLATION_H
#define KIVTRANSLATION_H

// Translations of the run: the translator cache and the display form of
// localizable strings.
#include "tkivtranslatorcache.h"

#endif // KIVTRANSLATION_H
