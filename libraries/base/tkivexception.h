#ifndef TKIVEXCEPTION_H
#define TKIVEXCEPTION_H

#include <QByteArray>

// Raised by page lookup. Holds its own copy of the text, so copies of the
// exception stay valid after the original is gone.
class TKivException
{
public:
    // Writes text as it stands, with no line end, to standard output.
    explicit TKivException(const char *text);
    virtual ~TKivException();

    const char *message() const { return m_message.constData(); }

private:
    QByteArray m_message;
};

#endif // TKIVEXCEPTION_H
