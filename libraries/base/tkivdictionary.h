#ifndef TKIVDICTIONARY_H
#define TKIVDICTIONARY_H

#include "tkivdictionarybase.h"

#include <QMap>

class QObject;

// Ordered map of values with an optional counted parent. Reads that miss
// here ask the parent with the whole key; writes land here, shadowing the
// parent, except that a dotted key whose first part names a dictionary
// value (here or in a parent) writes into that nested dictionary.
class TKivDictionary : public TKivDictionaryBase
{
public:
    explicit TKivDictionary(TKivDictionary *parent); // retains parent
    TKivDictionary(const TKivDictionary &other);
    ~TKivDictionary() override;

    // Keeps the entries of other and takes its parent; dictionary values
    // are shared, not copied.
    TKivDictionary &operator=(const TKivDictionary &other);

    TKivDictionary *parent() const { return m_parent; } // no reference added

    bool isEmpty() const override;
    void clear() override;

    void set(const QString &key, const QString &value) override;
    void set(const QString &key, const char *value);
    void set(const QString &key, long value);
    void set(const QString &key, bool value);
    void set(const QString &key, const double &value);
    void set(const QString &key, void *value);
    void set(const QString &key, QObject *value);
    void set(const QString &key, TKivDictionary *value); // the value adds a reference
    void set(const QString &key, const TKivDictionary &value); // stores a copy
    void set(const QString &key, const QStringList &value);
    void set(const QString &key, const TKivValue &value);
    void set(const QString &key); // an empty value

    void remove(const QString &key);

    QString get(const QString &key) const override;
    QString getString(const QString &key) const;
    QStringList getStringList(const QString &key) const;
    long getLong(const QString &key) const;
    double getDouble(const QString &key) const;
    bool getBool(const QString &key) const;
    QObject *getObject(const QString &key) const;
    void *getPointer(const QString &key) const;
    // The caller owns one reference to the answer.
    TKivDictionary *getDictionary(const QString &key) const;
    TKivValue getValue(const QString &key) const override;
    bool exists(const QString &key) const;
    bool contains(const QString &key) const override;
    // The kind held here (never the parent's); TypeEmpty when missing.
    int typeOf(const QString &key) const;

    QStringList keys() const override;
    QStringList values() const override;
    QString operator[](const QString &key) const override;

    void append(const QString &key, const QString &value, const QString &separator);
    void update(const TKivDictionary &other);

    // Text form: "key=<value form>" items joined by ','.
    QString marshal() const;
    QString marshalItem(const QString &key) const;
    // A new dictionary without parent; the caller owns it.
    static TKivDictionary *unmarshal(const QString &text);
    bool unmarshalItem(const QString &item);

protected:
    TKivDictionary *resolve(QString &key, TKivValue **value, bool searchParents) const;
    TKivValue *_internalGetValue(const QString &key, bool searchParents) const;

private:
    // The dictionary and value a read of key finds, parents consulted with
    // the whole key; null when nothing holds it.
    const TKivValue *lookup(const QString &key) const;
    // Writes value, made by the caller, under key (into a nested dictionary
    // for a dotted key); texts go through the virtual set instead.
    void store(const QString &key, TKivValue &&value);
    void insertLocal(const QString &key, TKivValue &value);

    QMap<QString, TKivValue> m_entries;
    TKivDictionary *m_parent;
};

#endif // TKIVDICTIONARY_H
