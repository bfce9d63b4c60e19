// The packed string list of persisted parameters: a list packs and unpacks
// to itself, whatever its items hold; any text unpacks, and what it
// unpacks to packs and unpacks to itself.
#include "fuzzinput.h"
#include "tkivpluginbase.h"

#include <cstdio>
#include <cstdlib>

namespace {

void roundTrip(const QStringList &list)
{
    const QString packed = TKivPluginBase::packStringList(list);
    if (TKivPluginBase::unpackStringList(packed) != list) {
        std::fprintf(stderr, "list does not unpack: %s\n", packed.toUtf8().constData());
        std::abort();
    }
}

void check(const QString &text)
{
    roundTrip(QStringList(text));
    roundTrip(text.split(QLatin1Char('\n'), Qt::KeepEmptyParts));
    roundTrip(TKivPluginBase::unpackStringList(text));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    check(utf8Text(data, size));
    check(utf16Text(data, size));
    return 0;
}
