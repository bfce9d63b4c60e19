/*
 * Exports the one function that the probe plug-in calls across libraries.
 */
#ifndef PROBEHELPER_H
#define PROBEHELPER_H

#include <QString>
#include <QtGlobal>

Q_DECL_EXPORT QString probeHelperText();

#endif // PROBEHELPER_H
