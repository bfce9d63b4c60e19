#ifndef KIVTRANSLATION_H
#define KIVTRANSLATION_H

// Translations of the run: the language code, the translation files, the
// translator cache and the display form of localizable strings.
#include "tkivtranslatorcache.h"

#include <QString>

// The language code of the run (ll_CC), worked out once: the global
// parameter "LANG" as it stands, else an ll_CC environment LANG, else the
// system locale's parts with a two-letter environment LANG as language and
// "US" as the country it lacks.
QString kivLanguageCode();
// Replaces the code; an empty code is worked out again on the next call.
void kivSetLanguageCode(const QString &code);

// Installs every "*.<language>.qm" of "<directory>/l10n" in the
// application, in name order; an empty directory is ".".
void kivLoadAllTranslations(const QString &language, const QString &directory);
// Installs "<module>.<language>.qm" of "<directory>/l10n"; "libfoo.so" and
// "libfoo" name the module "foo".
bool kivLoadTranslation(const QString &language, const QString &module, const QString &directory);

#endif // KIVTRANSLATION_H
