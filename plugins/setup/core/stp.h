#ifndef STP_H
#define STP_H

#include <QList>
#include <QMetaType>
#include <QtGlobal>

class TKivXmlNode;
class TStpHandler;
class TStpManager;

// The vocabulary shared by the setup manager, the component handlers and the
// install pages.
namespace STP {

// State of one component handler.
enum eStatus {
    StatusUnavailable = 0, // the component's installer was not located
    StatusReady = 1,
    StatusInstalling = 2,
    StatusPending = 3,
    StatusDone = 4, // installed, or held as directed: not run again
    StatusFailed = 5,
    StatusUnknown = 6 // not evaluated yet
};

// Kind of a handler message; a fatal one also aborts the handler.
enum eMessageType { MessageInfo = 1, MessageError = 2, MessageFatal = 3 };

// One row of an error table; a table ends with a row whose code is 0. The
// text is untranslated and static.
struct sErrorText
{
    quint64 code;
    const char *text;
};

// Makes the handler of one component element; the manager owns the answer.
typedef TStpHandler *(*pfnHandlerFactory)(TStpManager *manager, TKivXmlNode *config);

} // namespace STP

// Declared as a meta-type in tstphandler.h, where the class is complete.
typedef QList<TStpHandler *> TStpHandlerList;

Q_DECLARE_METATYPE(STP::eStatus)
Q_DECLARE_METATYPE(STP::eMessageType)
Q_DECLARE_METATYPE(STP::sErrorText *)

#endif // STP_H
