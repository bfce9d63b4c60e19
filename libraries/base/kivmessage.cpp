#include "kivmessage.h"

#include "kivglobal_p.h"
#include "kivmessage_p.h"
#include "kivtext_p.h"
#include "kivtranslation.h"
#include "tkivdictionary.h"
#include "tkivlog.h"
#include "tkivpluginbase.h"
#include "tkivxmlnode.h"

#include <QHash>
#include <QRegularExpression>
#include <QVector>

#include <memory>

using KivGlobal::globalString;

namespace {

// The text still to scan: the input text at the bottom, above it the value
// of each placeholder being filled, the innermost on top.
struct Piece
{
    QString text;
    int position;
    QString name; // the placeholder this is the value of; null for the input
};

bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isStringNameCharacter(QChar c)
{
    return isAsciiLetter(c) || c == QLatin1Char('-') || c == QLatin1Char('_');
}

bool isXmlNameCharacter(QChar c)
{
    return isStringNameCharacter(c) || c == QLatin1Char('=') || c == QLatin1Char('.') || c == QLatin1Char('(')
        || c == QLatin1Char(')');
}

bool isEnvironmentNameCharacter(QChar c)
{
    return isAsciiLetter(c) || isAsciiDigit(c) || c == QLatin1Char('_');
}

// Reads a placeholder at the top piece's position, on across the pieces
// below: its name and its length, or false.
bool readPlaceholder(const QVector<Piece> &pieces, const KivPlaceholderSyntax &syntax, QString *name, int *length)
{
    int index = pieces.size() - 1;
    int position = pieces.at(index).position;
    int count = 0;
    auto next = [&pieces, &index, &position, &count](QChar *c) {
        while (position >= pieces.at(index).text.size()) {
            if (index == 0)
                return false;
            --index;
            position = pieces.at(index).position;
        }
        *c = pieces.at(index).text.at(position++);
        ++count;
        return true;
    };
    QChar c;
    if (syntax.lead && (!next(&c) || c != QLatin1Char(syntax.lead)))
        return false;
    if (!next(&c) || c != QLatin1Char('{'))
        return false;
    name->clear();
    while (next(&c) && syntax.isNameCharacter(c))
        *name += c;
    if (name->isEmpty() || c != QLatin1Char('}'))
        return false;
    *length = count;
    return true;
}

// A lookup that asks for each name once: the sources do not change while a
// text is filled, and a name may recur thousands of times, each asking the
// settings store. valueOf answers a null string for no value.
KivPlaceholderLookup remembered(std::function<QString(const QString &name)> valueOf)
{
    auto known = std::make_shared<QHash<QString, QString>>();
    return [known, valueOf](const QString &name, QString *value) {
        auto it = known->constFind(name);
        if (it == known->constEnd())
            it = known->insert(name, valueOf(name));
        *value = it.value();
        return !value->isNull();
    };
}

} // namespace

// Scans each character once: the text goes to the result as it is read, and
// a value is scanned from a piece of its own rather than inserted into the
// text and searched again.
QString kivFillPlaceholders(const QString &text, const KivPlaceholderSyntax &syntax,
                            const KivPlaceholderLookup &lookup)
{
    const QChar start = QLatin1Char(syntax.lead ? syntax.lead : '{');
    // Most texts hold no placeholder at all.
    if (!text.isEmpty() && !text.contains(start))
        return text;
    QString result;
    result.reserve(text.size());
    QVector<Piece> pieces;
    pieces.append(Piece{text, 0, QString()});
    QHash<QString, int> expanding; // names of the pieces above the input
    qint64 unread = text.size();
    int substitutions = 0;

    // Moves count characters from the pieces into *into (or drops them);
    // emptied pieces stay: a value read here is still inside them.
    auto take = [&pieces, &unread](int count, QString *into) {
        unread -= count;
        for (int i = pieces.size() - 1; count > 0; --i) {
            Piece &piece = pieces[i];
            const int n = qMin(count, piece.text.size() - piece.position);
            if (into)
                into->append(piece.text.midRef(piece.position, n));
            piece.position += n;
            count -= n;
        }
    };

    for (;;) {
        while (pieces.size() > 1 && pieces.last().position >= pieces.last().text.size()) {
            const QString name = pieces.takeLast().name;
            if (--expanding[name] == 0)
                expanding.remove(name);
        }
        Piece &top = pieces.last();
        if (top.position >= top.text.size())
            break;
        const int found = top.text.indexOf(start, top.position);
        const int plain = (found < 0 ? top.text.size() : found) - top.position;
        take(plain, &result);
        if (found < 0)
            continue;

        QString name;
        int length = 0;
        QString value;
        if (!readPlaceholder(pieces, syntax, &name, &length)) {
            take(1, &result);
            continue;
        }
        if (substitutions >= kivMaxSubstitutions)
            break;
        if (expanding.contains(name) || !lookup(name, &value)) {
            take(length, &result);
            continue;
        }
        const int growth = value.size() - length;
        if (growth > 0 && result.size() + unread + growth > kivMaxFilledLength) {
            kivDebug(QStringLiteral("Placeholder filling stopped at {%1}: the text would grow beyond %2 characters")
                         .arg(name)
                         .arg(kivMaxFilledLength));
            break;
        }
        take(length, nullptr);
        pieces.append(Piece{value, 0, name});
        ++expanding[name];
        unread += value.size();
        ++substitutions;
    }
    for (int i = pieces.size() - 1; i >= 0; --i)
        result += pieces.at(i).text.midRef(pieces.at(i).position);
    return result;
}

QString kivSubstituteInstance(const QString &name, TKivDictionary *dict, bool searchUp)
{
    if (!dict)
        return globalString(name);
    QString value = dict->getString(name);
    if (searchUp && value.isEmpty()) {
        for (TKivDictionary *parent = dict->parent(); parent && value.isEmpty(); parent = parent->parent())
            value = parent->getString(name);
        if (value.isEmpty())
            value = globalString(name);
    }
    return value;
}

QString kivSubstituteString(const QString &text, TKivDictionary *dict, bool searchUp)
{
    static const KivPlaceholderSyntax syntax{0, isStringNameCharacter};
    return kivFillPlaceholders(text, syntax, remembered([dict, searchUp](const QString &name) {
        return kivSubstituteInstance(name, dict, searchUp);
    }));
}

QString kivSubstituteInstanceXml(const QString &name, TKivXmlNode *node, bool searchUp)
{
    QString value;
    for (TKivXmlNode *current = node; current && !current->isNull(); current = current->parent()) {
        // The plain node a document was read into holds no values: it would
        // answer every name with the top element's text.
        if (current != node && current->type() == 1)
            continue;
        value = current->localizedPlatformChildData(name, kivLanguageCode());
        if (value.isEmpty())
            value = current->attribute(name);
        if (!value.isEmpty() || !searchUp)
            break;
    }
    return value;
}

QString kivSubstituteXml(const QString &text, TKivXmlNode *node, TKivDictionary *dict, bool searchUp)
{
    static const KivPlaceholderSyntax syntax{0, isXmlNameCharacter};
    const bool withNode = node && !node->isNull();
    return kivFillPlaceholders(text, syntax, remembered([node, dict, searchUp, withNode](const QString &name) {
        QString value = withNode ? kivSubstituteInstanceXml(name, node, searchUp) : QString();
        if (value.isEmpty() && dict)
            value = kivSubstituteInstance(name, dict, searchUp);
        return value;
    }));
}

QString kivSubstChildDataXml(const QString &path, TKivXmlNode *node, TKivDictionary *dict)
{
    if (!node || node->isNull())
        return QString();
    TKivXmlNode *child = node->platformChild(path);
    if (child->isNull())
        return QString();
    return kivSubstituteXml(child->data(), child->parent(), dict, true);
}

QString kivExpandEnvironmentString(const QString &text)
{
    static const KivPlaceholderSyntax syntax{'$', isEnvironmentNameCharacter};
    return kivFillPlaceholders(text, syntax, [](const QString &name, QString *value) {
        *value = QString::fromLocal8Bit(qgetenv(name.toLatin1().constData()));
        return true;
    });
}

QString kivFormatString(const QString &text, long flags)
{
    if (flags & 2) {
        static const QRegularExpression space(QStringLiteral("\\s+"),
                                              QRegularExpression::UseUnicodePropertiesOption);
        QString result;
        int kept = 0;
        QRegularExpressionMatchIterator it = space.globalMatch(kivPatternSubject(text));
        while (it.hasNext()) {
            const QRegularExpressionMatch match = it.next();
            result += text.midRef(kept, match.capturedStart() - kept);
            kept = match.capturedEnd();
        }
        return kept == 0 ? text : result + text.midRef(kept);
    }
    if (flags & 1)
        return text.simplified();
    return text;
}
