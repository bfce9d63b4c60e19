/*
 * Gives the probe plug-in a fixed text to log at start-up.
 */
#include "probehelper.h"

QString probeHelperText()
{
    return QStringLiteral("helper found");
}
