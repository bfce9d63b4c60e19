/*
 * Fits paths into narrow pages in two ways: the label keeps the whole path as its text and elides
 * it anew at each repaint, while stpWrappablePath() inserts break points for rich text that may
 * wrap.
 */
#include "tstppathlabel.h"

#include <QPainter>
#include <QStyle>

TStpPathLabel::TStpPathLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

TStpPathLabel::~TStpPathLabel() = default;

void TStpPathLabel::setText(const QString &path)
{
    QLabel::setText(path);
    setToolTip(path);
}

QSize TStpPathLabel::minimumSizeHint() const
{
    const QSize full = QLabel::minimumSizeHint();
    const int margins = contentsMargins().left() + contentsMargins().right() + 2 * margin();
    // A path shorter than this keeps its own smaller width through qMin() below.
    const int narrow = fontMetrics().horizontalAdvance(QStringLiteral("/\u2026/")) + margins;
    return QSize(qMin(full.width(), narrow), full.height());
}

QString TStpPathLabel::shownText() const
{
    const int width = contentsRect().width() - 2 * margin();
    // Margins wider than the label would give a negative width, hence the lower bound of 0.
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, qMax(width, 0));
}

void TStpPathLabel::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&painter, area, int(alignment()), palette(), isEnabled(), shownText(), foregroundRole());
}

QString stpWrappablePath(const QString &path)
{
    // A zero-width space is a line break opportunity and shows nothing.
    static const QChar breakHere(0x200B);
    const int longestRun = 16;
    QString result;
    int run = 0;
    for (const QChar c : path) {
        // Escaping goes character by character so that a break never lands inside an entity: "&"
        // becomes "&amp;" but counts as one. A 40-character name without separators gets breaks
        // after characters 16 and 32.
        result += QString(c).toHtmlEscaped();
        ++run;
        if (c == QLatin1Char('/') || c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char('.')
            || c.isSpace() || run >= longestRun) {
            if (!c.isSpace())
                result += breakHere;
            run = 0;
        }
    }
    return result;
}
