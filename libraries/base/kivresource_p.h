#ifndef KIVRESOURCE_P_H
#define KIVRESOURCE_P_H

#include <QByteArray>
#include <QString>

enum class KivPayloadRead {
    NoPayload, // the payload of the file could not be loaded
    NotFound,  // loaded, but it holds no data for the name
    Found
};

// Reads one file out of the payload (marker "pAyLodE") appended to
// payloadFile. The payload's directory is loaded once and loaded again only
// when the file has changed. With byPath, name is a path that the payload
// maps to its symbol; otherwise name is the symbol.
// *symbol receives the symbol looked up, *bytes the data when found.
KivPayloadRead kivReadPayloadFile(const QString &payloadFile, const QString &name, bool byPath,
                                  QByteArray *bytes, QString *symbol);

#endif // KIVRESOURCE_P_H
