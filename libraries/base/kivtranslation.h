#ifndef KIVTRANSLATION_H
#define KIVTRANSLATION_H

// Translations of the run: the language code, the translation files, the
// translator cache and the display form of localizable strings.
#include "tkivtranslatorcache.h"

#include <QString>
#include <QStringList>

// The language code of the run (ll_CC), worked out once: the global
// parameter "LANG" as it stands, else an ll_CC environment LANG, else the
// system locale's parts with a two-letter environment LANG as language and
// "US" as the country it lacks. A parameter or environment value that is
// not a locale name (kivIsLocaleName) is ignored with a log line.
QString kivLanguageCode();
// A locale name: letters, then "_" or "-" parts of letters and digits, an
// optional ".codeset" and an optional "@modifier" ("de_DE.UTF-8@euro").
// Nothing else names a translation file or folder.
bool kivIsLocaleName(const QString &code);
// Replaces the code; an empty code is worked out again on the next call.
void kivSetLanguageCode(const QString &code);

// The codes whose translation files serve language, most specific first:
// "ll_CC" is served by "ll_CC", then by "ll"; any other code by itself.
QStringList kivTranslationCodes(const QString &language);

// The loaders below install nothing for a language that is no locale name.

// Installs every "*.<language>.qm" of "<directory>/l10n" in the
// application, in name order; for "ll_CC" also every "<module>.ll.qm"
// whose module has no "<module>.ll_CC.qm", before those. An empty
// directory is ".".
void kivLoadAllTranslations(const QString &language, const QString &directory);
// Installs "<module>.<language>.qm" of "<directory>/l10n", or for "ll_CC"
// "<module>.ll.qm" when there is no file of the first name; "libfoo.so"
// and "libfoo" name the module "foo".
bool kivLoadTranslation(const QString &language, const QString &module, const QString &directory);

#endif // KIVTRANSLATION_H
