/*
 * Keeps named values in an ordered map and finds them by plain or dotted key, here, in nested
 * dictionaries and along a chain of parents. Reads try the whole key in this dictionary, then in
 * each parent in turn, with resolve walking the dotted parts every time. Writes use resolve to
 * pick the nested dictionary that takes the value and end in insertLocal, which replaces the
 * entry. A value can itself be a dictionary, held by reference count and shared between copies.
 */
#include "tkivdictionary.h"

#include "kivmarshal.h"

TKivDictionary::TKivDictionary(TKivDictionary *parent)
    : m_parent(parent)
{
    if (m_parent)
        m_parent->retain();
}

TKivDictionary::TKivDictionary(const TKivDictionary &other)
    : TKivDictionaryBase(other), m_entries(other.m_entries), m_parent(other.m_parent)
{
    // The destructor gives back one reference, so each copy must take its own.
    if (m_parent)
        m_parent->retain();
}

TKivDictionary::~TKivDictionary()
{
    // The values go while the parent is still held, since destroying them may run code that reads
    // through this dictionary. Left to the member's own destruction, they would go after the
    // release.
    m_entries.clear();
    if (m_parent)
        m_parent->release();
}

TKivDictionary &TKivDictionary::operator=(const TKivDictionary &other)
{
    if (this == &other)
        return *this; // clearing first would lose what is to be copied
    const TKivDictionary snapshot(other); // other may live inside this one
    clear();
    update(snapshot);
    TKivDictionary *parent = snapshot.m_parent;
    // The snapshot's reference to the parent ends with this function, so this dictionary needs one
    // of its own.
    if (parent)
        parent->retain();
    if (m_parent)
        m_parent->release();
    m_parent = parent;
    return *this;
}

// Own entries only: an empty dictionary can still answer reads from its parent.
bool TKivDictionary::isEmpty() const
{
    return m_entries.isEmpty();
}

void TKivDictionary::clear()
{
    // Destroying the values may release the last reference to a nested
    // dictionary; swap first so the map is consistent meanwhile.
    QMap<QString, TKivValue> entries;
    entries.swap(m_entries);
}

// The pointer leads into the map and must not be kept across a change to it.
TKivValue *TKivDictionary::_internalGetValue(const QString &key, bool searchParents) const
{
    for (const TKivDictionary *dictionary = this; dictionary; dictionary = dictionary->m_parent) {
        const auto it = dictionary->m_entries.constFind(key);
        if (it != dictionary->m_entries.constEnd())
            return const_cast<TKivValue *>(&it.value());
        if (!searchParents)
            break;
    }
    return nullptr;
}

// Walks a dotted key to the dictionary for its last part and rewrites key to that part. For
// "a.b.c", with a and b dictionaries, the answer is b's dictionary, key becomes "c" and *value is
// the value of c, or null when c is missing. A null answer means that the first part is missing,
// or that a part before the last is missing or not a dictionary; key is then unchanged.
TKivDictionary *TKivDictionary::resolve(QString &key, TKivValue **value, bool searchParents) const
{
    QStringList parts = key.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (value)
        *value = nullptr;
    TKivValue *found = _internalGetValue(parts.first(), searchParents);
    if (!found)
        return nullptr;
    // For a plain key this stays the answer even when the value came from a parent, so a write
    // shadows the parent instead of changing it.
    const TKivDictionary *current = this;
    while (found && found->type() == TKivValue::TypeDictionary && parts.size() > 1) {
        parts.removeFirst();
        current = found->asDictionary();
        // Nested dictionaries are asked together with their own parents, whatever searchParents
        // says.
        found = current ? current->_internalGetValue(parts.first(), true) : nullptr;
    }
    if (parts.size() > 1 || !current)
        return nullptr;
    key = parts.first();
    if (value)
        *value = found;
    return const_cast<TKivDictionary *>(current);
}

// With "a.b", a nested a that lacks b does not end the search: the parent is asked for "a.b" from
// the start. The pointer is good only until the dictionary that holds the value changes.
const TKivValue *TKivDictionary::lookup(const QString &key) const
{
    for (const TKivDictionary *dictionary = this; dictionary; dictionary = dictionary->m_parent) {
        QString part = key;
        TKivValue *value = nullptr;
        if (dictionary->resolve(part, &value, false) && value)
            return value;
    }
    return nullptr;
}

void TKivDictionary::store(const QString &key, TKivValue &&value)
{
    QString part = key;
    // A nested target gets just the last part, which has no dot, so the second call ends in
    // insertLocal. A new plain key gives null and is inserted here.
    TKivDictionary *target = resolve(part, nullptr, true);
    if (target && target != this)
        target->store(part, std::move(value));
    else
        insertLocal(key, value);
}

// Takes the value over by a swap: a copy would write it, and log it, again.
void TKivDictionary::insertLocal(const QString &key, TKivValue &value)
{
    const QString localKey = key; // key may be an entry's
    // The old value is destroyed before the new one goes in, so code run by its release finds no
    // entry of that name here.
    remove(localKey);
    m_entries[localKey].swap(value);
}

// A nested target is reached through its virtual set rather than store, so a subclass that
// overrides set also sees texts written by dotted key.
void TKivDictionary::set(const QString &key, const QString &value)
{
    QString part = key;
    TKivDictionary *target = resolve(part, nullptr, true);
    if (target && target != this) {
        target->set(part, value);
        return;
    }
    TKivValue text(value);
    insertLocal(key, text);
}

// Without this overload a string literal would pick the bool one, a built-in conversion being
// preferred to QString's constructor. Bytes are read as Latin-1.
void TKivDictionary::set(const QString &key, const char *value)
{
    set(key, QString::fromLatin1(value));
}

void TKivDictionary::set(const QString &key, long value)
{
    store(key, TKivValue(value));
}

void TKivDictionary::set(const QString &key, bool value)
{
    store(key, TKivValue(value));
}

void TKivDictionary::set(const QString &key, const double &value)
{
    store(key, TKivValue(value));
}

void TKivDictionary::set(const QString &key, void *value)
{
    store(key, TKivValue(value));
}

void TKivDictionary::set(const QString &key, QObject *value)
{
    store(key, TKivValue(value));
}

void TKivDictionary::set(const QString &key, TKivDictionary *value)
{
    store(key, TKivValue(value));
}

void TKivDictionary::set(const QString &key, const TKivDictionary &value)
{
    // Later changes to value do not show in the copy, but dictionaries nested in it are still
    // shared.
    TKivDictionary *copy = new TKivDictionary(value);
    store(key, TKivValue(copy));
    copy->release(); // held by the stored value only
}

void TKivDictionary::set(const QString &key, const QStringList &value)
{
    store(key, TKivValue(value));
}

void TKivDictionary::set(const QString &key, const TKivValue &value)
{
    // Texts for a nested target must pass through its virtual set, which store would bypass.
    if (value.type() == TKivValue::TypeString) {
        QString part = key;
        TKivDictionary *target = resolve(part, nullptr, true);
        if (target && target != this) {
            target->set(part, value.asString());
            return;
        }
    }
    store(key, TKivValue(value));
}

// The entry counts as present: exists finds it, and it hides a parent's value from lookup.
void TKivDictionary::set(const QString &key)
{
    TKivValue empty;
    empty.set();
    store(key, std::move(empty));
}

void TKivDictionary::remove(const QString &key)
{
    QString part = key;
    TKivValue *value = nullptr;
    // The parent is not searched, so removing a name here can uncover the parent's value for later
    // reads.
    TKivDictionary *target = resolve(part, &value, false);
    if (!target)
        return;
    // The value found may belong to a parent of the nested dictionary. The target looks again
    // without parents, so it removes only an entry of its own.
    if (target != this) {
        target->remove(part);
        return;
    }
    if (value) {
        // Take the entry out before it is destroyed: releasing a nested
        // dictionary may run code that reads this one. Swapped out, since a
        // copy would write (and log) the value once more.
        TKivValue old;
        // The non-const find detaches a map still shared with a copy. Swapping through the pointer
        // from resolve would empty the copy's entry too.
        const auto it = m_entries.find(part);
        old.swap(it.value());
        m_entries.erase(it);
    }
}

QString TKivDictionary::get(const QString &key) const
{
    return getString(key);
}

// A missing key and an empty text give the same answer; exists tells them apart.
QString TKivDictionary::getString(const QString &key) const
{
    const TKivValue *value = lookup(key);
    return value ? value->asString() : QString();
}

QStringList TKivDictionary::getStringList(const QString &key) const
{
    const TKivValue *value = lookup(key);
    return value ? value->asStringList() : QStringList();
}

long TKivDictionary::getLong(const QString &key) const
{
    const TKivValue *value = lookup(key);
    return value ? value->asLong() : 0;
}

double TKivDictionary::getDouble(const QString &key) const
{
    const TKivValue *value = lookup(key);
    return value ? value->asDouble() : 0.0;
}

bool TKivDictionary::getBool(const QString &key) const
{
    const TKivValue *value = lookup(key);
    return value ? value->asBool() : false;
}

// Entries of another kind are passed over: with a text "x" here and an object "x" in the parent,
// this returns the parent's object while getString returns the text here.
QObject *TKivDictionary::getObject(const QString &key) const
{
    for (const TKivDictionary *dictionary = this; dictionary; dictionary = dictionary->m_parent) {
        QString part = key;
        TKivValue *value = nullptr;
        if (dictionary->resolve(part, &value, false) && value && value->type() == TKivValue::TypeObject)
            return static_cast<QObject *>(*value);
    }
    return nullptr;
}

// Passes over entries of other kinds, as getObject does.
void *TKivDictionary::getPointer(const QString &key) const
{
    for (const TKivDictionary *dictionary = this; dictionary; dictionary = dictionary->m_parent) {
        QString part = key;
        TKivValue *value = nullptr;
        if (dictionary->resolve(part, &value, false) && value && value->type() == TKivValue::TypePointer)
            return value->asVoidPointer();
    }
    return nullptr;
}

TKivDictionary *TKivDictionary::getDictionary(const QString &key) const
{
    for (const TKivDictionary *dictionary = this; dictionary; dictionary = dictionary->m_parent) {
        QString part = key;
        TKivValue *value = nullptr;
        if (dictionary->resolve(part, &value, false) && value && value->type() == TKivValue::TypeDictionary) {
            TKivDictionary *found = value->asDictionary();
            // The added reference keeps the answer alive if the entry is later replaced, so the
            // caller must release it.
            if (found)
                found->retain();
            return found;
        }
    }
    return nullptr;
}

TKivValue TKivDictionary::getValue(const QString &key) const
{
    const TKivValue *value = lookup(key);
    return value ? *value : TKivValue();
}

bool TKivDictionary::exists(const QString &key) const
{
    return lookup(key) != nullptr;
}

bool TKivDictionary::contains(const QString &key) const
{
    return exists(key);
}

// A name that getString reads from the parent is still TypeEmpty here.
int TKivDictionary::typeOf(const QString &key) const
{
    QString part = key;
    TKivValue *value = nullptr;
    if (resolve(part, &value, false) && value)
        return value->type();
    return TKivValue::TypeEmpty;
}

QStringList TKivDictionary::keys() const
{
    return m_entries.keys();
}

// One text for each own entry, in the order of keys(), so the two lists match by index.
QStringList TKivDictionary::values() const
{
    QStringList result;
    result.reserve(m_entries.size());
    for (auto it = m_entries.constBegin(); it != m_entries.constEnd(); ++it)
        result.append(getString(it.key()));
    return result;
}

QString TKivDictionary::operator[](const QString &key) const
{
    return get(key);
}

void TKivDictionary::append(const QString &key, const QString &value, const QString &separator)
{
    // The current text may be the parent's: with "a" there, appending "b" with "," stores "a,b"
    // here and leaves the parent as it was.
    const QString current = getString(key);
    set(key, current.isEmpty() ? value : current + separator + value);
}

// Takes the own entries of other, not those of its parent. Names already here are replaced and the
// rest stay.
void TKivDictionary::update(const TKivDictionary &other)
{
    const QMap<QString, TKivValue> entries = other.m_entries; // other may be this
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it)
        set(it.key(), it.value());
}

// Inherited entries are left out; an empty dictionary gives an empty text.
QString TKivDictionary::marshal() const
{
    QStringList items;
    items.reserve(m_entries.size());
    for (auto it = m_entries.constBegin(); it != m_entries.constEnd(); ++it)
        items.append(marshalItem(it.key()));
    return items.join(QLatin1Char(','));
}

QString TKivDictionary::marshalItem(const QString &key) const
{
    const TKivValue *value = lookup(key);
    if (!value)
        return QString();
    return key + QLatin1Char('=') + value->marshal();
}

TKivDictionary *TKivDictionary::unmarshal(const QString &text)
{
    TKivDictionary *dictionary = new TKivDictionary(nullptr);
    const QStringList items = text.split(QLatin1Char(','), Qt::KeepEmptyParts);
    // Items that unmarshalItem refuses are dropped. An empty text splits into one empty item,
    // which is refused, so the result is an empty dictionary.
    for (const QString &item : items)
        dictionary->unmarshalItem(item);
    return dictionary;
}

bool TKivDictionary::unmarshalItem(const QString &item)
{
    const QStringList parts = item.split(QLatin1Char('='), Qt::KeepEmptyParts);
    // Exactly one '=' is needed: "a" and "a=b=c" set nothing.
    if (parts.size() != 2)
        return false;
    set(parts.at(0), TKivValue::unmarshal(parts.at(1)));
    return true;
}
