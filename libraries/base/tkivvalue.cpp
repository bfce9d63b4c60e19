/*
 * Holds one value whose type is chosen at run time: a type tag, a one-word payload shared by the
 * bool, number and pointer kinds, and a text for strings and string lists. Each set() empties the
 * old value through clear() before it writes the new tag and payload, so the tag tells which
 * member may be read. The as...() readers convert between kinds and fall back to false, zero, null
 * or empty where no conversion applies. marshal() and unmarshal() carry a value through text as a
 * type letter and an escaped body. Dictionaries are shared by reference count; objects and plain
 * pointers are held without ownership.
 */
#include "tkivvalue.h"

#include "kivmarshal.h"
#include "tkivdictionary.h"
#include "tkivlog.h"

#include <QObject>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Every assignment writes one line; each "%1" of the format takes the same
// argument. Nothing is formatted while the log is closed.
void logSetting(const char *format, const QString &argument)
{
    if (TKivLog::defaultLog()->isOpen())
        kivDebug(QString::fromLatin1(format).arg(argument));
}

// The width is a minimum, filled with blanks on the left: 0x2a at width 4 gives "  2a".
QString hexPointer(const void *pointer, int width)
{
    return QStringLiteral("%1").arg(quintptr(pointer), width, 16, QLatin1Char(' '));
}

// Truncates toward zero; NaN and values beyond the range of long would be
// undefined in a plain cast, so they give 0 and the nearest limit.
long doubleToLong(double value)
{
    // Must come first: NaN compares false with both limits and would reach the cast.
    if (std::isnan(value))
        return 0;
    // This is 2^63. The largest long, 2^63 - 1, has no double of its own and rounds up to this
    // number, hence ">=".
    if (value >= 9223372036854775808.0)
        return std::numeric_limits<long>::max();
    if (value <= -9223372036854775808.0)
        return std::numeric_limits<long>::min();
    return long(value);
}

} // namespace

// The other constructors delegate here first, because the set() they call runs clear(), which
// reads the tag and may release a dictionary; both must be valid by then.
TKivValue::TKivValue()
    : m_type(TypeNull), m_pointer(nullptr)
{
}

TKivValue::TKivValue(bool value)
    : TKivValue()
{
    set(value);
}

TKivValue::TKivValue(long value)
    : TKivValue()
{
    set(value);
}

TKivValue::TKivValue(const double &value)
    : TKivValue()
{
    set(value);
}

TKivValue::TKivValue(void *pointer)
    : TKivValue()
{
    set(pointer);
}

TKivValue::TKivValue(QObject *object)
    : TKivValue()
{
    set(object);
}

TKivValue::TKivValue(TKivDictionary *dictionary)
    : TKivValue()
{
    set(dictionary);
}

TKivValue::TKivValue(const QString &text)
    : TKivValue()
{
    set(text);
}

// The bytes are read as Latin-1, one character each, so UTF-8 text beyond ASCII would not survive.
TKivValue::TKivValue(const char *text)
    : TKivValue()
{
    set(QString::fromLatin1(text));
}

TKivValue::TKivValue(const QStringList &list)
    : TKivValue()
{
    set(list);
}

TKivValue::TKivValue(const TKivValue &other)
    : TKivValue()
{
    *this = other;
}

TKivValue::~TKivValue()
{
    clear();
}

void TKivValue::clear()
{
    // The reference taken in set(TKivDictionary *) is given back here, while tag and pointer still
    // describe the old value. Objects and plain pointers are dropped without being deleted.
    if (m_type == TypeDictionary && m_dictionary)
        m_dictionary->release();
    m_text = QString();
    m_pointer = nullptr;
    m_type = TypeNull;
}

void TKivValue::swap(TKivValue &other) noexcept
{
    // The payload is moved as raw bytes whatever the tag says, which needs every member to fit in
    // the pointer's word.
    static_assert(sizeof(m_double) == sizeof(m_pointer) && sizeof(m_long) == sizeof(m_pointer),
                  "the payload is one word");
    unsigned char payload[sizeof(m_pointer)];
    std::memcpy(payload, &m_pointer, sizeof payload);
    std::memcpy(&m_pointer, &other.m_pointer, sizeof payload);
    std::memcpy(&other.m_pointer, payload, sizeof payload);
    // Tag and payload change sides together, so a dictionary reference moves with its pointer and
    // no count has to change.
    std::swap(m_type, other.m_type);
    m_text.swap(other.m_text);
}

void TKivValue::set()
{
    clear();
    m_type = TypeEmpty;
    if (TKivLog::defaultLog()->isOpen())
        kivDebug(QStringLiteral("Setting value at %1 to empty"));
}

void TKivValue::set(bool value)
{
    clear();
    m_type = TypeBool;
    m_bool = value;
    logSetting("Setting value at %1 to bool %1", QString::number(int(value)));
}

void TKivValue::set(long value)
{
    clear();
    m_type = TypeLong;
    m_long = value;
    logSetting("Setting value at %1 to long %1", QString::number(value));
}

void TKivValue::set(const double &value)
{
    const double copy = value; // the argument may be this value's own
    clear();
    m_type = TypeDouble;
    m_double = copy;
    logSetting("Setting value at %1 to double %1", QString::number(copy, 'g', 6));
}

void TKivValue::set(const QString &text)
{
    const QString copy = text; // the argument may be this value's own text
    clear();
    m_type = TypeString;
    m_text = copy;
    logSetting("Setting value at %1 to string %1", copy);
}

void TKivValue::set(const QStringList &list)
{
    // The list is kept in marshalled form, so asString() returns that form and operator== compares
    // it.
    const QString marshalled = marshalStringList(list);
    clear();
    m_type = TypeStringList;
    m_text = marshalled;
    logSetting("Setting value at %1 to stringlist %1", list.join(QLatin1Char(',')));
}

void TKivValue::setMarshalledList(const QString &text)
{
    // Copied before clear(), which would empty the argument if it were this value's own text.
    const QString copy = text;
    clear();
    m_type = TypeStringList;
    m_text = copy;
    // Checked here as well as in logSetting(), so that the list is not unpacked for a closed log.
    if (TKivLog::defaultLog()->isOpen())
        logSetting("Setting value at %1 to stringlist %1", unmarshalStringList(copy).join(QLatin1Char(',')));
}

void TKivValue::set(void *pointer)
{
    clear();
    m_type = TypePointer;
    m_pointer = pointer;
    logSetting("Setting value at %1 to void* %1", hexPointer(pointer, 4));
}

void TKivValue::set(TKivDictionary *dictionary)
{
    if (dictionary)
        dictionary->retain(); // retain first: the new value may be the old one
    clear();
    m_type = TypeDictionary;
    m_dictionary = dictionary;
    logSetting("Setting value at %1 to dictionary %1", hexPointer(dictionary, 4));
}

void TKivValue::set(QObject *object)
{
    clear();
    m_type = TypeObject;
    m_object = object;
}

TKivValue &TKivValue::operator=(const TKivValue &other)
{
    if (this == &other)
        return *this;
    switch (other.m_type) {
    case TypeEmpty:
        set();
        break;
    case TypeBool:
        set(other.m_bool);
        break;
    case TypeLong:
        set(other.m_long);
        break;
    case TypeDouble:
        set(other.m_double);
        break;
    case TypeObject:
        set(other.m_object);
        break;
    case TypePointer:
        set(other.m_pointer);
        break;
    case TypeString:
        set(other.m_text);
        break;
    // The copy shares the dictionary and takes its own reference: a change made through one value
    // shows in the other.
    case TypeDictionary:
        set(other.m_dictionary);
        break;
    case TypeStringList:
        // The text is already marshalled; passing it through set() as a string would lose the list
        // type.
        setMarshalledList(other.m_text);
        break;
    default:
        clear();
        break;
    }
    return *this;
}

// Values of different types are unequal even when they convert alike: long 1 differs from double
// 1.0. Dictionaries compare by address, not by content.
bool TKivValue::operator==(const TKivValue &other) const
{
    if (m_type != other.m_type)
        return false;
    switch (m_type) {
    case TypeBool:
        return m_bool == other.m_bool;
    case TypeLong:
        return m_long == other.m_long;
    case TypeDouble:
        return m_double == other.m_double;
    case TypeObject:
        return m_object == other.m_object;
    case TypePointer:
        return m_pointer == other.m_pointer;
    case TypeDictionary:
        return m_dictionary == other.m_dictionary;
    case TypeString:
    case TypeStringList:
        return m_text == other.m_text;
    default:
        return true; // null, empty
    }
}

bool TKivValue::asBool() const
{
    switch (m_type) {
    case TypeBool:
        return m_bool;
    case TypeLong:
        return m_long != 0;
    case TypeDouble:
        return m_double != 0.0;
    case TypeObject:
        return m_object != nullptr;
    case TypePointer:
        return m_pointer != nullptr;
    case TypeDictionary:
        return m_dictionary != nullptr;
    case TypeString:
        // Tests for a null string, not for its content: "false", "0" and an empty but non-null
        // text all give true.
        return !m_text.isNull();
    case TypeStringList:
        return true;
    default:
        return false;
    }
}

long TKivValue::asLong() const
{
    switch (m_type) {
    case TypeBool:
        return m_bool ? 1 : 0;
    case TypeLong:
        return m_long;
    case TypeDouble:
        return doubleToLong(m_double);
    case TypeString: {
        bool ok = false;
        // The whole text must be a decimal integer in range: "42" gives 42, but "3.7" and "12abc"
        // give 0, whereas the double 3.7 gives 3.
        const long value = m_text.toLong(&ok, 10);
        return ok ? value : 0;
    }
    default:
        return 0;
    }
}

double TKivValue::asDouble() const
{
    switch (m_type) {
    case TypeBool:
        return m_bool ? 1.0 : 0.0;
    case TypeLong:
        return double(m_long);
    case TypeDouble:
        return m_double;
    case TypeString: {
        bool ok = false;
        const double value = m_text.toDouble(&ok);
        return ok ? value : 0.0;
    }
    default:
        return 0.0;
    }
}

QString TKivValue::asString() const
{
    switch (m_type) {
    case TypeBool:
        return m_bool ? QStringLiteral("true") : QStringLiteral("false");
    case TypeLong:
        return QString::number(m_long);
    case TypeDouble:
        // Six significant digits, in marshal() too: 1234567.0 becomes "1.23457e+06" and reads back
        // as 1234570.
        return QString::number(m_double, 'g', 6);
    case TypeObject:
        return QStringLiteral("QObject instance at %1").arg(hexPointer(m_object, 32));
    case TypeDictionary:
        return m_dictionary ? m_dictionary->marshal() : QString();
    case TypeString:
    case TypeStringList:
        return m_text;
    default:
        return QString();
    }
}

QStringList TKivValue::asStringList() const
{
    switch (m_type) {
    case TypeNull:
    case TypeEmpty:
    case TypePointer:
        return QStringList();
    case TypeDictionary:
        return QStringList(QStringLiteral("Value Table"));
    case TypeStringList:
        return unmarshalStringList(m_text);
    // The remaining kinds give exactly one item, so an empty string yields a list of one empty
    // item, not an empty list.
    default:
        return QStringList(asString());
    }
}

void *TKivValue::asVoidPointer() const
{
    return m_type == TypePointer ? m_pointer : nullptr;
}

TKivDictionary *TKivValue::asDictionary() const
{
    // No reference is added for the caller; one who keeps the pointer beyond this value's hold
    // must retain() it.
    return m_type == TypeDictionary ? m_dictionary : nullptr;
}

TKivValue::operator QObject *() const
{
    return m_type == TypeObject ? m_object : nullptr;
}

QString TKivValue::marshal() const
{
    QString text;
    switch (m_type) {
    case TypeNull:
    case TypeEmpty:
    case TypePointer:
        break;
    default:
        text = asString();
        break;
    }
    // The letter is the type's number counted from 'a': a long, number 3, with value 42 gives
    // "d42". Renumbering the types would break the cases of unmarshal() and texts already stored.
    return QChar(QLatin1Char(char('a' + m_type))) + marshalString(text);
}

TKivValue TKivValue::unmarshal(const QString &text)
{
    TKivValue value;
    if (text.isEmpty())
        return value;
    // Removes only the outer escaping added by marshal(); a list or dictionary body is still in
    // its own marshalled form afterwards.
    const QString rest = unmarshalString(text.mid(1));
    switch (text.at(0).unicode()) {
    case 'c':
        value.set(rest == QLatin1String("true"));
        break;
    case 'd': {
        bool ok = false;
        const long number = rest.toLong(&ok, 10);
        // A number that does not parse still gives a long, with value 0, rather than a null value.
        value.set(ok ? number : 0L);
        break;
    }
    case 'e': {
        bool ok = false;
        const double number = rest.toDouble(&ok);
        value.set(ok ? number : 0.0);
        break;
    }
    case 'h':
        value.set(rest);
        break;
    case 'i': {
        TKivDictionary *dictionary = TKivDictionary::unmarshal(rest);
        value.set(dictionary);
        dictionary->release(); // the value holds the only reference
        break;
    }
    case 'j':
        // Stored as it stands, since the items are still escaped and joined; set() with a string
        // list would marshal them a second time.
        value.setMarshalledList(rest);
        break;
    // Letters without a case, among them those marshal() writes for null, empty, pointer and
    // object values, are logged and give a null value.
    default:
        TKivObject::logError(QStringLiteral("could not unmarshal data value %1").arg(text));
        break;
    }
    return value;
}
