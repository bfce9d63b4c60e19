/*
 * Accepts every path and stores an error text that isValid here neither sets nor clears; an
 * override must keep it current itself.
 */
#include "tstpbrowsevalidator.h"

TStpBrowseValidator::TStpBrowseValidator() = default;

TStpBrowseValidator::~TStpBrowseValidator() = default;

bool TStpBrowseValidator::isValid(const QString &path)
{
    Q_UNUSED(path);
    return true;
}

QString TStpBrowseValidator::error() const
{
    return m_error;
}

void TStpBrowseValidator::setError(const QString &error)
{
    m_error = error;
}

void TStpBrowseValidator::clearError()
{
    m_error = QStringLiteral("");
}
