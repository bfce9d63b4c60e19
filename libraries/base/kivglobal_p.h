#ifndef KIVGLOBAL_P_H
#define KIVGLOBAL_P_H

#include <QString>

// Global parameters as the core library's own code reads and sets them.
namespace KivGlobal {

// The global parameter name as text: the process-wide dictionary, then
// the settings store.
QString globalString(const QString &name);
void setGlobalString(const QString &name, const QString &value, bool persist);

} // namespace KivGlobal

#endif // KIVGLOBAL_P_H
