#ifndef TSTPCOUNTRY_H
#define TSTPCOUNTRY_H

#include <QMetaType>
#include <QString>

// One entry of the agreement page's country map: the agreement file named
// for a country or region, the name shown for it, its LCID, the locale
// codes it stands for (matched against the language code) and the name in
// its section header.
class TStpCountry
{
public:
    TStpCountry() = default;
    TStpCountry(const QString &licenseFile, const QString &country, const QString &lcid, const QString &iso,
                const QString &section);

    // {"All Other Countries.htm", "Other Countries", "0000", "00_00", "000"}.
    static TStpCountry defaultCountry();

    QString licenseFile() const { return m_licenseFile; }
    QString country() const { return m_country; }
    QString lcid() const { return m_lcid; }
    QString iso() const { return m_iso; }
    QString section() const { return m_section; }
    void setLicenseFile(const QString &licenseFile) { m_licenseFile = licenseFile; }
    void setCountry(const QString &country) { m_country = country; }
    void setLcid(const QString &lcid) { m_lcid = lcid; }
    void setIso(const QString &iso) { m_iso = iso; }
    void setSection(const QString &section) { m_section = section; }

private:
    QString m_licenseFile;
    QString m_country;
    QString m_lcid;
    QString m_iso;
    QString m_section;
};

Q_DECLARE_METATYPE(TStpCountry)

#endif // TSTPCOUNTRY_H
