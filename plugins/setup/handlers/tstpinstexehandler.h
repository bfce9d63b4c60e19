#ifndef TSTPINSTEXEHANDLER_H
#define TSTPINSTEXEHANDLER_H

#include "tstpprogramhandler.h"

// The handler of the type "instexe": installs a component by running the
// installer program named by its "installer" element with the words of its
// "command_line", judged by the program's exit status. The program is
// started at the path its search located, in the application directory,
// and inherits the installer's environment; a program with a full
// interface of its own gets the screen.
class TStpInstExeHandler : public TStpProgramHandler
{
    Q_OBJECT

public:
    TStpInstExeHandler(TKivXmlNode *config, TStpManager *manager);
    ~TStpInstExeHandler() override;

public slots:
    bool setup() override;
    STP::eStatus status() override;
    bool remove() override;
    void abort() override;
    static void enregister();
    static TStpHandler *create(TStpManager *manager, TKivXmlNode *config);
};

#endif // TSTPINSTEXEHANDLER_H
