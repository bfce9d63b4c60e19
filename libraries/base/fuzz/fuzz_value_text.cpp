// The value text form. Arbitrary text is read as an escaped string, a list,
// a value and a dictionary; a value read and written again gives the same
// text. Values built from the bytes (texts holding any code unit, lists,
// numbers, nested dictionaries) are written and read back equal; a double
// keeps the six digits of its form.
#include "fuzzinput.h"
#include "kivmarshal.h"
#include "tkivdictionary.h"
#include "tkivvalue.h"

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char *what, const QString &detail)
{
    std::fprintf(stderr, "%s: %s\n", what, detail.toUtf8().constData());
    std::abort();
}

bool sameValue(const TKivValue &a, const TKivValue &b);

bool sameDictionary(const TKivDictionary *a, const TKivDictionary *b)
{
    const QStringList keys = a->keys();
    if (keys != b->keys())
        return false;
    for (const QString &key : keys) {
        if (!sameValue(a->getValue(key), b->getValue(key)))
            return false;
    }
    return true;
}

bool sameValue(const TKivValue &a, const TKivValue &b)
{
    if (a.type() != b.type())
        return false;
    switch (a.type()) {
    case TKivValue::TypeDictionary:
        return sameDictionary(a.asDictionary(), b.asDictionary());
    case TKivValue::TypeDouble:
        return a.marshal() == b.marshal();
    case TKivValue::TypeStringList:
        return a == b && a.asStringList() == b.asStringList();
    default:
        return a == b;
    }
}

// A key the dictionary form holds: no ",", "=" (its separators) or "."
// (which addresses a nested dictionary).
QString key(FuzzInput &in)
{
    QString text = in.text();
    for (QChar &c : text) {
        if (c == QLatin1Char(',') || c == QLatin1Char('=') || c == QLatin1Char('.'))
            c = QLatin1Char('_');
    }
    return text;
}

TKivValue build(FuzzInput &in, int depth)
{
    switch (in.byte() % 6) {
    case 1:
        return TKivValue(bool(in.byte() & 1));
    case 2:
        return TKivValue(in.number<long>());
    case 3:
        return TKivValue(in.number<double>());
    case 4: {
        QStringList list;
        for (int n = in.byte() % 5; n > 0; --n)
            list.append(in.text());
        const QStringList back = unmarshalStringList(marshalStringList(list));
        if (back != list)
            fail("list does not read back", marshalStringList(list));
        return TKivValue(list);
    }
    case 5:
        if (depth < 3) {
            TKivDictionary *dictionary = new TKivDictionary(nullptr);
            for (int n = in.byte() % 5; n > 0; --n)
                dictionary->set(key(in), build(in, depth + 1));
            TKivValue value(dictionary);
            dictionary->release();
            return value;
        }
        break;
    default:
        break;
    }
    const QString text = in.text();
    if (unmarshalString(marshalString(text)) != text)
        fail("text does not read back", marshalString(text));
    return TKivValue(text);
}

void readText(const QString &text)
{
    unmarshalString(text);
    unmarshalStringList(text);
    stringSplit(text, QStringLiteral(","));
    QString rest = text;
    stringPopFront(rest, QStringLiteral(":"));

    const TKivValue value = TKivValue::unmarshal(text);
    if (value.type() != TKivValue::TypeDictionary) {
        const QString written = value.marshal();
        if (TKivValue::unmarshal(written).marshal() != written)
            fail("value written again differs", written);
    }
    value.asStringList();

    TKivDictionary *dictionary = TKivDictionary::unmarshal(text);
    dictionary->marshal();
    for (const QString &k : dictionary->keys())
        dictionary->getString(k);
    dictionary->release();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    readText(utf8Text(data, size));
    readText(utf16Text(data, size));

    FuzzInput in(data, size);
    while (!in.atEnd()) {
        const TKivValue value = build(in, 0);
        const QString written = value.marshal();
        const TKivValue back = TKivValue::unmarshal(written);
        if (!sameValue(value, back))
            fail("value does not read back", written);
    }
    return 0;
}
