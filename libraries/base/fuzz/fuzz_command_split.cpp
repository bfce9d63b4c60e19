// Command lines as the handlers build them: a template filled from a
// dictionary, then split into arguments. The input holds "name=value"
// lines up to the first empty line, then the template. Filling ends in
// bounded time and size whatever the values hold; splitting gives no empty
// argument, and arguments without a double quote split back from their
// quoted forms.
#include "fuzzinput.h"
#include "kivmessage.h"
#include "kivmessage_p.h"
#include "kivutils.h"
#include "tkivdictionary.h"
#include "tkivdictionarylist.h"

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char *what, const QString &detail)
{
    std::fprintf(stderr, "%s: %s\n", what, detail.left(200).toUtf8().constData());
    std::abort();
}

void checkFilled(const QString &filled, const QString &text)
{
    if (filled.size() > qMax(text.size(), kivMaxFilledLength))
        fail("filled text beyond the bound", text);
}

void split(const QString &commandLine)
{
    const QStringList arguments = kivCmdSplit(commandLine);
    QStringList plain;
    QString quoted;
    for (const QString &argument : arguments) {
        if (argument.isEmpty())
            fail("empty argument", commandLine);
        if (argument.contains(QLatin1Char('"')))
            continue;
        plain.append(argument);
        quoted += QLatin1String(" \"") + argument + QLatin1Char('"');
    }
    if (kivCmdSplit(quoted) != plain)
        fail("quoted arguments split differently", quoted);
}

void check(const QString &input)
{
    TKivDictionary dictionary(nullptr);
    int start = 0;
    for (;;) {
        const int end = input.indexOf(QLatin1Char('\n'), start);
        if (end < 0 || end == start) {
            start = end < 0 ? start : end + 1;
            break;
        }
        const QStringRef line = input.midRef(start, end - start);
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq > 0)
            dictionary.set(line.left(eq).toString(), line.mid(eq + 1).toString());
        start = end + 1;
    }
    const QString text = input.mid(start);

    const QString filled = kivSubstituteString(text, &dictionary, false);
    checkFilled(filled, text);
    split(filled);
    checkFilled(kivSubstituteXml(text, nullptr, &dictionary, false), text);
    const TKivDictionaryList list(QList<TKivDictionaryBase *>() << &dictionary);
    checkFilled(list.interpolateString(text, nullptr), text);
    checkFilled(kivExpandEnvironmentString(text), text);
    split(text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 0 && (data[0] & 1))
        check(utf16Text(data + 1, size - 1));
    else
        check(utf8Text(data, size));
    return 0;
}
