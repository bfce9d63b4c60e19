// How the time to read an XML document grows with the document, for the
// shape that costs most: one start tag with many attributes. For each size
// it builds "<doc><e a0='0' a1='7' ...>text</e></doc>" in memory and
// prints one row of a Markdown table with the median of several runs of
//
//  - TKivXmlNode::read from a QBuffer (what setup.xml goes through), and
//    its milliseconds per MB, which stay flat while reading is linear;
//  - expat alone given the whole document in one piece, and its
//    milliseconds per MB: the least reading can cost, expat's own work for
//    so many distinct attribute names, which grows a little faster than
//    the document;
//  - expat alone fed 8 KiB pieces, as the reader once fed it: expat scans
//    an unfinished start tag again from its beginning with every piece.
//
//   xmlreadbench [--runs N] [--piece-limit ATTRIBUTES] [ATTRIBUTES...]
//
// --runs sets the runs per figure (5). 8 KiB pieces take the square of the
// tag's length, so they are measured only up to --piece-limit attributes
// (300000). The sizes default to 10000 30000 100000 300000 1000000 3000000.
// Pin the program to one core (taskset -c N) on a shared machine.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <expat.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "tkivdomfilter.h"
#include "tkivxmlnode.h"
#include "xmltesttools.h"

namespace {

QByteArray document(int attributes)
{
    QByteArray xml("<doc><e");
    for (int i = 0; i < attributes; ++i)
        xml += " a" + QByteArray::number(i) + "='" + QByteArray::number(i * 7) + "'";
    xml += ">text</e></doc>";
    return xml;
}

// Reads xml into a tree and checks that the last attribute arrived.
bool readTree(const QByteArray &xml, int attributes)
{
    XmlTree tree;
    if (!tree.read(xml))
        return false;
    TKivXmlNode *e = tree->findChild("doc", TKivDomFilter::null())->findChild("e", TKivDomFilter::null());
    return e->attribute(QStringLiteral("a%1").arg(attributes - 1)) == QString::number((attributes - 1) * 7);
}

void XMLCALL countAttributes(void *data, const XML_Char *, const XML_Char **atts)
{
    int &count = *static_cast<int *>(data);
    for (; *atts; atts += 2)
        ++count;
}

// Feeds expat alone pieces of pieceSize bytes, or the whole document in one
// piece when pieceSize is 0. Answers the attributes it saw, -1 on an error.
int parseWithExpat(const QByteArray &xml, int pieceSize)
{
    XML_Parser parser = XML_ParserCreate("UTF-8");
    int count = 0;
    XML_SetUserData(parser, &count);
    XML_SetStartElementHandler(parser, countAttributes);
    bool ok = true;
    qsizetype at = 0;
    while (ok && at < xml.size()) {
        const qsizetype size = pieceSize ? qMin<qsizetype>(pieceSize, xml.size() - at) : xml.size();
        ok = XML_Parse(parser, xml.constData() + at, int(size), XML_FALSE) != XML_STATUS_ERROR;
        at += size;
    }
    ok = ok && XML_Parse(parser, nullptr, 0, XML_TRUE) != XML_STATUS_ERROR;
    XML_ParserFree(parser);
    return ok ? count : -1;
}

// The median of runs timings of work in milliseconds, or -1 when work
// fails once.
double medianMs(int runs, const std::function<bool()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (!work())
            return -1;
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

QByteArray figure(double ms)
{
    if (ms < 0)
        return "failed";
    return QByteArray::number(ms, 'f', ms < 10 ? 2 : 0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int runs = 5;
    int pieceLimit = 300000;
    std::vector<int> sizes;
    QStringList args = app.arguments().mid(1);
    while (!args.isEmpty()) {
        const QString arg = args.takeFirst();
        bool ok = true;
        if (arg == QLatin1String("--runs") && !args.isEmpty())
            runs = args.takeFirst().toInt(&ok);
        else if (arg == QLatin1String("--piece-limit") && !args.isEmpty())
            pieceLimit = args.takeFirst().toInt(&ok);
        else
            sizes.push_back(arg.toInt(&ok));
        if (!ok || runs < 1 || pieceLimit < 0 || (!sizes.empty() && sizes.back() < 1)) {
            std::fprintf(stderr, "usage: xmlreadbench [--runs N] [--piece-limit ATTRIBUTES] [ATTRIBUTES...]\n");
            return 2;
        }
    }
    if (sizes.empty())
        sizes = {10000, 30000, 100000, 300000, 1000000, 3000000};

    std::printf("| attributes on one element | document | TKivXmlNode::read | per MB | expat, one piece | per MB | expat, 8 KiB pieces |\n");
    std::printf("|---:|---:|---:|---:|---:|---:|---:|\n");
    int failures = 0;
    for (int attributes : sizes) {
        const QByteArray xml = document(attributes);
        const double mb = double(xml.size()) / (1024 * 1024);
        const double tree = medianMs(runs, [&]() { return readTree(xml, attributes); });
        const double whole = medianMs(runs, [&]() { return parseWithExpat(xml, 0) == attributes; });
        const double pieces = attributes <= pieceLimit
            ? medianMs(runs, [&]() { return parseWithExpat(xml, 8192) == attributes; })
            : -2;
        failures += (tree < 0) + (whole < 0) + (pieces == -1);
        std::printf("| %d | %.2f MB | %s ms | %s ms | %s ms | %s ms | %s |\n", attributes, mb,
                    figure(tree).constData(), tree < 0 ? "-" : figure(tree / mb).constData(),
                    figure(whole).constData(), whole < 0 ? "-" : figure(whole / mb).constData(),
                    pieces == -2 ? "not measured" : (figure(pieces) + " ms").constData());
        std::fflush(stdout);
    }
    return failures ? 1 : 0;
}
