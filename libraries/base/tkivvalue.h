#ifndef TKIVVALUE_H
#define TKIVVALUE_H

#include <QString>
#include <QStringList>

class QObject;
class TKivDictionary;

// A tagged value. Texts and lists are owned copies; a dictionary value holds
// one counted reference; object and raw pointers are not owned.
class TKivValue
{
public:
    enum Type {
        TypeNull = 0,
        TypeEmpty = 1,
        TypeBool = 2,
        TypeLong = 3,
        TypeDouble = 4,
        TypeObject = 5,
        TypePointer = 6,
        TypeString = 7,
        TypeDictionary = 8,
        TypeStringList = 9
    };

    TKivValue();
    TKivValue(bool value);
    TKivValue(long value);
    TKivValue(const double &value);
    TKivValue(void *pointer);
    TKivValue(QObject *object);
    TKivValue(TKivDictionary *dictionary); // adds one reference
    TKivValue(const QString &text);
    TKivValue(const char *text); // Latin-1
    TKivValue(const QStringList &list);
    TKivValue(const TKivValue &other);
    virtual ~TKivValue();

    TKivValue &operator=(const TKivValue &other);
    bool operator==(const TKivValue &other) const;

    int type() const { return m_type; }
    bool isNull() const { return m_type == TypeNull; }
    bool isEmpty() const { return m_type == TypeEmpty; }

    void clear();
    // Exchanges the contents without writing either value.
    void swap(TKivValue &other) noexcept;

    void set();
    void set(bool value);
    void set(long value);
    void set(const double &value);
    void set(const QString &text);
    void set(const QStringList &list);
    void set(void *pointer);
    void set(TKivDictionary *dictionary); // adds one reference
    void set(QObject *object);

    bool asBool() const;
    long asLong() const;
    double asDouble() const;
    QString asString() const;
    QStringList asStringList() const;
    void *asVoidPointer() const;
    TKivDictionary *asDictionary() const; // no reference added

    operator bool() const { return asBool(); }
    operator long() const { return asLong(); }
    operator double() const { return asDouble(); }
    operator QString() const { return asString(); }
    operator QStringList() const { return asStringList(); }
    operator void *() const { return asVoidPointer(); }
    operator TKivDictionary *() const { return asDictionary(); }
    operator QObject *() const;

    // Text form: one kind letter and the escaped text of the value.
    QString marshal() const;
    static TKivValue unmarshal(const QString &text);

private:
    // A list already in its marshalled form.
    void setMarshalledList(const QString &text);

    int m_type;
    union {
        bool m_bool;
        long m_long;
        double m_double;
        QObject *m_object;
        void *m_pointer;
        TKivDictionary *m_dictionary;
    };
    QString m_text; // text, or the marshalled list
};

#endif // TKIVVALUE_H
