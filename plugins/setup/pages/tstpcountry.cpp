/*
 * Makes country entries: the constructor stores its five texts as given, without checking them,
 * and defaultCountry() returns a new object with fixed values at each call.
 */
#include "tstpcountry.h"

TStpCountry::TStpCountry(const QString &licenseFile, const QString &country, const QString &lcid,
                         const QString &iso, const QString &section)
    : m_licenseFile(licenseFile), m_country(country), m_lcid(lcid), m_iso(iso), m_section(section)
{
}

TStpCountry TStpCountry::defaultCountry()
{
    return TStpCountry(QStringLiteral("All Other Countries.htm"), QStringLiteral("Other Countries"),
                       QStringLiteral("0000"), QStringLiteral("00_00"), QStringLiteral("000"));
}
