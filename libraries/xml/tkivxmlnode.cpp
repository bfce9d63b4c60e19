/*
 * Builds a tree of nodes from XML with expat, writes it back, and looks nodes up by name,
 * attribute filter or dotted path. read() feeds the input to expat piece by piece; the three
 * handlers share a ReadState and hang elements and text nodes below the node being read into, and
 * a failed read takes them all out again. Lookups that find nothing give the shared null node
 * instead of a null pointer, so calls can be chained. Nodes do not free their children, so whoever
 * holds a tree must do it.
 */
#include "tkivxmlnode.h"

#include "kivtext_p.h"
#include "tkivxmldata.h"
#include "tkivxmlelement.h"
#include "tkivxmlnode_p.h"

#include <QCoreApplication>
#include <QFileDevice>
#include <QIODevice>
#include <QRegularExpression>
#include <QTextStream>

#include <expat.h>

TKivXmlNode TKivXmlNode::null(nullptr);
// Atomic, so that one thread may change the sink while another logs.
std::atomic<TKivXmlNode::LogSink> TKivXmlNode::s_logSink{nullptr};

namespace {

const int kPieceSize = 8192;
// expat takes a piece's length as an int, and grows its buffer to hold the
// unparsed rest and the next piece.
const int kMaxPieceSize = 256 * 1024 * 1024;

QString dataName()
{
    return QStringLiteral("__data__");
}

// Parser state of one read.
struct ReadState
{
    // The innermost open element, or the node read into; new nodes are appended to it.
    TKivXmlNode *current = nullptr;
    // The text node that further characters extend; null when the next characters must start a new
    // one.
    TKivXmlData *text = nullptr;
    int depth = 0;
    // Levels above the node read into; with depth at most
    // TKivXmlNode::maxDepth.
    int base = 0;
    // Lets startElement() stop the parse.
    XML_Parser parser = nullptr;
    // Tells our own stop from an error in the document, since expat reports both as a failed
    // parse.
    bool tooDeep = false;
    // Every node made by this read, to be freed when the read fails.
    QList<TKivXmlNode *> created;
};

void XMLCALL startElement(void *userData, const XML_Char *name, const XML_Char **atts)
{
    ReadState *state = static_cast<ReadState *>(userData);
    // depth counts the elements already open, so with base 0 exactly maxDepth nested elements pass
    // and the next one stops the parse.
    if (state->base + state->depth >= TKivXmlNode::maxDepth) {
        state->tooDeep = true;
        // XML_FALSE makes the stop final: the parse call under way returns an error instead of
        // being suspended.
        XML_StopParser(state->parser, XML_FALSE);
        return;
    }
    TKivXmlElement *element = new TKivXmlElement(state->current, QString::fromUtf8(name));
    state->created.append(element);
    // atts alternates names and values and ends with a null pointer.
    for (int i = 0; atts[i]; i += 2)
        element->setAttribute(QString::fromUtf8(atts[i]), QString::fromUtf8(atts[i + 1]));
    state->current = element;
    // Text after a child starts a node of its own: text, element, text gives three children in
    // document order.
    state->text = nullptr;
    ++state->depth;
}

void XMLCALL endElement(void *userData, const XML_Char *)
{
    ReadState *state = static_cast<ReadState *>(userData);
    // expat can still report the end of an empty element whose start was refused. The check keeps
    // current from climbing above the node read into.
    if (state->depth > 0) {
        state->current = state->current->parent();
        --state->depth;
    }
    state->text = nullptr;
}

void XMLCALL characterData(void *userData, const XML_Char *s, int len)
{
    ReadState *state = static_cast<ReadState *>(userData);
    const QString piece = QString::fromUtf8(s, len);
    // expat may deliver one run of text in several calls, for instance around an entity, so the
    // pieces are joined. Only a start or end tag resets text; with no handler for comments, the
    // text on both sides of one becomes a single node.
    if (state->text) {
        state->text->append(piece);
    } else {
        state->text = new TKivXmlData(state->current, piece);
        state->created.append(state->text);
    }
}

// A file's name; another device may carry the name of what it holds as
// its object name.
QString inputName(const QIODevice &device)
{
    const QFileDevice *file = qobject_cast<const QFileDevice *>(&device);
    return file ? file->fileName() : device.objectName();
}

// " from NAME" / " in NAME" when the input has a name.
QString named(const char *preposition, const QString &name)
{
    return name.isEmpty() ? QString() : QString(" %1 %2").arg(QLatin1String(preposition), name);
}

} // namespace

namespace TKivXmlEscape {

// Escapes character data. ">" needs it only after "]]", as that sequence may not appear in text:
// "a>b" stays as it is, while in "a]]>b" the ">" is replaced. A carriage return is written as a
// reference because a parser would turn a plain one into a line feed.
QString text(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('&'))
            out += QLatin1String("&amp;");
        else if (c == QLatin1Char('<'))
            out += QLatin1String("&lt;");
        else if (c == QLatin1Char('>') && out.endsWith(QLatin1String("]]")))
            out += QLatin1String("&gt;");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("&#13;");
        else
            out += c;
    }
    return out;
}

// Escapes a value for double quotes. Tabs and line breaks become references because a parser would
// otherwise normalize them to spaces.
QString attribute(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\t': out += QLatin1String("&#9;"); break;
        case '\n': out += QLatin1String("&#10;"); break;
        case '\r': out += QLatin1String("&#13;"); break;
        default: out += c; break;
        }
    }
    return out;
}

} // namespace TKivXmlEscape

// The object is still a plain TKivXmlNode here, so an element as parent indexes it under
// "__node__". Subclasses with a name of their own pass nullptr and append themselves.
TKivXmlNode::TKivXmlNode(TKivXmlNode *parent)
{
    if (parent) {
        m_parent = parent;
        parent->addChild(this);
    }
}

// Neither deletes the children nor leaves the parent's list: detach() a node before deleting it if
// its parent lives on.
TKivXmlNode::~TKivXmlNode() = default;

int TKivXmlNode::type() const
{
    return 1;
}

QString TKivXmlNode::name() const
{
    return QStringLiteral("__node__");
}

TKivXmlNode *TKivXmlNode::child(const QString &name, const TKivDomFilter &filter, long start)
{
    return *TKivXmlNodeIterator(this, name, filter, start);
}

TKivXmlNode *TKivXmlNode::findChild(const QString &name, const TKivDomFilter &filter)
{
    return child(name, filter, 0);
}

QString TKivXmlNode::attribute(const QString &) const
{
    return QString();
}

// Returns the child's position, or -1 when refused. The child's own parent pointer is not touched;
// callers set it with setParent().
int TKivXmlNode::addChild(TKivXmlNode *child)
{
    // The null node is shared by every failed lookup: it must stay empty.
    if (isNull() || !child)
        return -1;
    m_children.append(child);
    return m_children.count() - 1;
}

QString TKivXmlNode::data() const
{
    QString text;
    for (const TKivXmlNode *child : m_children) {
        if (child->type() == 3)
            text += child->data();
    }
    return text;
}

// Takes out the first match and hands it to the caller, who then has to free it with its subtree.
// Without a match the null node comes back, which must not be deleted.
TKivXmlNode *TKivXmlNode::detach(const QString &name, const TKivDomFilter &filter)
{
    const TKivXmlNodeIterator it(this, name, filter, 0);
    const int pos = it.childPosition();
    if (pos < 0)
        return nullNode();
    TKivXmlNode *child = takeChildAt(pos);
    child->setParent(nullNode());
    return child;
}

bool TKivXmlNode::output(QTextStream &stream) const
{
    for (const TKivXmlNode *child : m_children)
        child->output(stream);
    return true;
}

TKivXmlNode *TKivXmlNode::parent() const
{
    return m_parent ? m_parent : nullNode();
}

// Changes only the child's side of the link; the parent's list is the business of addChild() and
// takeChildAt().
void TKivXmlNode::setParent(TKivXmlNode *parent)
{
    if (!isNull())
        m_parent = parent;
}

bool TKivXmlNode::write(QTextStream &stream) const
{
    // Must come before the first output, so that the bytes agree with the encoding the declaration
    // names.
    stream.setCodec("UTF-8");
    stream << "<?xml version='1.0' encoding='utf-8' ?>\n";
    return output(stream);
}

void TKivXmlNode::setLogSink(LogSink sink)
{
    s_logSink.store(sink);
}

void TKivXmlNode::log(const QString &line)
{
    // Loaded once, so that the pointer tested is the pointer called even if the sink changes in
    // between.
    if (const LogSink sink = s_logSink.load())
        sink(line);
}

// Appends the document's root element to this node's children and keeps those already there. On
// failure the reason is logged, and the children are again the ones from before the call.
bool TKivXmlNode::read(QIODevice &device)
{
    const QString name = inputName(device);
    if (isNull()) {
        log(QString("Could not read XML%1: the null node holds no document").arg(named("from", name)));
        return false;
    }
    if (!device.isReadable()) {
        log(QString("Could not read XML%1: the input is not open for reading").arg(named("from", name)));
        return false;
    }

    // The encoding given here takes precedence over the one in the document's declaration.
    XML_Parser parser = XML_ParserCreate("utf-8");
    if (!parser) {
        log(QString("Could not read XML%1: no parser").arg(named("from", name)));
        return false;
    }
    ReadState state;
    state.current = this;
    state.parser = parser;
    // A root's parent pointer is null, while a detached node's is the null node, hence both
    // conditions.
    for (const TKivXmlNode *above = m_parent; above && !above->isNull(); above = above->m_parent)
        ++state.base;
    XML_SetUserData(parser, &state);
    XML_SetElementHandler(parser, startElement, endElement);
    XML_SetCharacterDataHandler(parser, characterData);

    // Children from this position on belong to this read.
    const int before = m_children.count();
    QString error;
    bool syntaxError = false;
    m_readError.clear();
    m_readErrorLine = 0;
    // Each piece is as large as all the ones before it together (at least
    // 8 KiB): expat scans an unfinished token, such as a start tag with
    // many attributes, again from its beginning with every piece, so pieces
    // of one size make a long tag cost the square of its length. Growing
    // pieces keep the whole read linear in the file. They are read into
    // expat's own buffer, which holds what it has not parsed yet and so
    // grows to about the file's size at most, less than the tree made of it.
    qint64 total = 0;
    while (!device.atEnd()) {
        // With full reads the sizes run 8192, 8192, 16384, 32768 and so on, up to kMaxPieceSize.
        const int size = int(qBound<qint64>(kPieceSize, total, kMaxPieceSize));
        void *piece = XML_GetBuffer(parser, size);
        if (!piece) {
            syntaxError = true; // expat's reason: no memory
            break;
        }
        const qint64 n = device.read(static_cast<char *>(piece), size);
        if (n < 0) {
            m_readError = device.errorString();
            error = QString("Could not read XML%1: %2").arg(named("from", name), m_readError);
            break;
        }
        // No data and no error counts as the end of the input; the final XML_Parse() then decides
        // whether the document was complete.
        if (n == 0)
            break;
        total += n;
        if (XML_ParseBuffer(parser, int(n), XML_FALSE) == XML_STATUS_ERROR) {
            syntaxError = true;
            break;
        }
    }
    // The empty last piece tells expat that the input is over. Only now can it report a document
    // that is empty or breaks off in the middle.
    if (error.isEmpty() && !syntaxError && XML_Parse(parser, nullptr, 0, XML_TRUE) == XML_STATUS_ERROR)
        syntaxError = true;
    // Tested first, because our own stop has set syntaxError too and expat's message would only
    // say that parsing was aborted.
    if (state.tooDeep) {
        m_readError = QCoreApplication::translate("TKivXmlNode", "elements are nested more than %1 levels deep")
                          .arg(maxDepth);
        m_readErrorLine = int(XML_GetCurrentLineNumber(parser));
        error = QString("Could not read XML%1: elements are nested more than %2 levels deep at line %3")
                    .arg(named("from", name))
                    .arg(maxDepth)
                    .arg(qulonglong(m_readErrorLine));
    } else if (syntaxError) {
        m_readError = QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(parser)));
        m_readErrorLine = int(XML_GetCurrentLineNumber(parser));
        error = QString("XML syntax error%1 at line %2: %3")
                    .arg(named("in", name))
                    .arg(qulonglong(m_readErrorLine))
                    .arg(m_readError);
    }
    // Not earlier: the messages above still ask the parser for its error code and line.
    XML_ParserFree(parser);

    if (error.isEmpty())
        return true;
    log(error);
    // Nothing of a failed read is kept: the nodes it made are appended
    // after the children this node had before.
    while (m_children.count() > before)
        takeChildAt(m_children.count() - 1);
    // created lists every node singly, whatever its level, and deleting a node leaves its children
    // alone, so each is freed exactly once.
    qDeleteAll(state.created);
    return false;
}

bool TKivXmlNode::read(QTextStream &stream)
{
    // A stream that works on a QString has no device. Otherwise the bytes are read straight from
    // the device at its current position, and the stream's codec plays no part.
    QIODevice *device = stream.device();
    if (!device) {
        log(QStringLiteral("Could not read XML: the text stream has no device"));
        return false;
    }
    return read(*device);
}

TKivXmlNodeIterator TKivXmlNode::children(const QString &name, const TKivDomFilter &filter)
{
    return TKivXmlNodeIterator(this, name, filter, 0);
}

// The end is built on the null node and not on this one, so a single end serves for loops over any
// node; platformChild() relies on that.
TKivXmlNodeIterator TKivXmlNode::endChildren() const
{
    return TKivXmlNodeIterator(nullNode(), QString(), TKivDomFilter::null(), 0);
}

int TKivXmlNode::childCount(const QString &name) const
{
    if (name.isNull())
        return m_children.count();
    int n = 0;
    for (const TKivXmlNode *child : m_children) {
        if (child->name() == name)
            ++n;
    }
    return n;
}

// Follows a path such as "menu.item(id=2).label" one level per part, with an optional filter in
// parentheses. The path is split at every dot first, so a filter value cannot contain one. The
// choice made at one level is final: if the next part is not found below it, the result is the
// null node, even if a sibling would have led further.
TKivXmlNode *TKivXmlNode::platformChild(const QString &path)
{
    static const QRegularExpression filtered(QStringLiteral("([-_\\w]+)\\(([^)]+)\\)"),
                                             QRegularExpression::UseUnicodePropertiesOption);
    const QString platformKey = QStringLiteral("platform");
    const QString platform = QStringLiteral("linux");

    const QStringList parts = path.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return nullNode();
    const TKivXmlNodeIterator end = endChildren();
    TKivXmlNode *current = this;
    for (const QString &part : parts) {
        if (current->isNull())
            break;
        QString name = part;
        TKivDomFilter filter;
        // Parentheses with nothing between them do not match, and the whole part is then taken as
        // the name.
        const QRegularExpressionMatch m = filtered.match(kivPatternSubject(part));
        if (m.hasMatch()) {
            name = part.mid(m.capturedStart(1), m.capturedLength(1));
            filter.parse(part.mid(m.capturedStart(2), m.capturedLength(2)));
        }
        TKivXmlNode *winner = nullptr;
        TKivXmlNode *candidate = nullptr;
        // A child for this platform wins at once, else the first one without a platform; those for
        // other platforms are passed over. Of children marked "other", unmarked and "linux" the
        // third is taken, without it the second, and if only "other" is there, none.
        for (TKivXmlNodeIterator it = current->children(name, filter); it != end; ++it) {
            const QString value = (*it)->attribute(platformKey);
            if (value == platform) {
                winner = *it;
                break;
            }
            if (value.isEmpty() && !candidate)
                candidate = *it;
        }
        current = winner ? winner : candidate ? candidate : nullNode();
    }
    return current;
}

QString TKivXmlNode::platformChildData(const QString &path)
{
    return platformChild(path)->data();
}

// Prefers a "localization" child whose locale equals the one asked for, and otherwise translates
// the node's own text. A path that leads nowhere gives a null string.
QString TKivXmlNode::localizedPlatformChildData(const QString &path, const QString &locale)
{
    TKivXmlNode *node = platformChild(path);
    if (node->isNull())
        return QString();
    const QString localeKey = QStringLiteral("locale");
    const TKivXmlNodeIterator end = endChildren();
    for (TKivXmlNodeIterator it = node->children(QStringLiteral("localization"), TKivDomFilter::null()); it != end;
         ++it) {
        // The comparison is exact: "de" does not find "de_AT". The text found is returned as it
        // stands, without translation.
        if (!(*it)->isNull() && (*it)->attribute(localeKey) == locale)
            return (*it)->data();
    }
    const QString text = node->data();
    // Found, but without text: empty, not null.
    if (text.isEmpty())
        return QLatin1String("");
    // From here on locale is not used: the installed translators decide, and without a translation
    // the text itself comes back.
    QString context = node->attribute(QStringLiteral("i18n"));
    if (context.isEmpty())
        context = QStringLiteral("@default");
    // Qt 5 looks translations up by their UTF-8 text.
    return QCoreApplication::translate(context.toUtf8().constData(), text.toUtf8().constData());
}

// Gives one entry per child that is not named "__data__", in document order; a child without text
// adds an empty entry, so positions still correspond to those children.
QStringList TKivXmlNode::getChildrenData()
{
    QStringList texts;
    const QString skipped = dataName();
    const TKivXmlNodeIterator end = endChildren();
    for (TKivXmlNodeIterator it = children(QString(), TKivDomFilter::null()); it != end; ++it) {
        if ((*it)->name() != skipped)
            texts.append((*it)->data());
    }
    return texts;
}

// The single way out of the child list, which keeps an element's index in step with it. pos must
// be valid; the child keeps its parent pointer, and freeing it is up to the caller.
TKivXmlNode *TKivXmlNode::takeChildAt(int pos)
{
    TKivXmlNode *child = m_children.takeAt(pos);
    if (TKivXmlElement *element = dynamic_cast<TKivXmlElement *>(this))
        element->removePosition(pos);
    return child;
}
