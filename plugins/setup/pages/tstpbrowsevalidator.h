#ifndef TSTPBROWSEVALIDATOR_H
#define TSTPBROWSEVALIDATOR_H

#include <QString>

// Tests the path chosen on the browse page. This class accepts every path;
// a plug-in or script derives from it, overrides isValid and sets or clears
// the error text, which the page shows after each test. Register one with
// TStpManager::setBrowseValidator (tstpmanager.h declares the pointer type
// for scripts).
class TStpBrowseValidator
{
public:
    TStpBrowseValidator();
    virtual ~TStpBrowseValidator();

    virtual bool isValid(const QString &path);

    // Null until set or cleared.
    QString error() const;
    void setError(const QString &error);
    // Sets the error text to an empty, non-null text.
    void clearError();

private:
    QString m_error;
};

#endif // TSTPBROWSEVALIDATOR_H
