#ifndef KIVTRANSLATION_P_H
#define KIVTRANSLATION_P_H

#include <QString>

class QTranslator;

namespace KivTranslation {

// A translator of the translation file path + ".qm", else path, as
// QTranslator::load tries them, read with kivReadFile; not installed, and
// owned by the application object. Null when neither is a translation file
// that could be read.
QTranslator *loadFile(const QString &path);

} // namespace KivTranslation

#endif // KIVTRANSLATION_P_H
