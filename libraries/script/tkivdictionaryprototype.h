#ifndef TKIVDICTIONARYPROTOTYPE_H
#define TKIVDICTIONARYPROTOTYPE_H

#include <QObject>
#include <QScriptable>
#include <QString>

class TKivDictionary;

// Functions of parameter dictionaries in scripts; "this" is the dictionary.
class TKivDictionaryPrototype : public QObject, public QScriptable
{
    Q_OBJECT

public:
    explicit TKivDictionaryPrototype(QObject *parent);

public slots:
    void set(QString key, QString value);
    QString getString(QString key);
    // The message translated in "@default", its placeholders filled from
    // the dictionary, its parents and the global parameters, white space
    // simplified.
    QString interpolate(QString message);

private:
    TKivDictionary *dictionary() const;
};

#endif // TKIVDICTIONARYPROTOTYPE_H
