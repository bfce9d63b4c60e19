/*
 * Paints an item in steps driven by the base class: paint reads the item's warning flag into a
 * member and calls QItemDelegate::paint, which calls back drawDecoration for the icon and
 * drawDisplay for the text. The members are mutable because these methods are const; they hold the
 * flag of the item being painted and the pictures shared by the items this delegate draws.
 * sizeHint lays out the same rich text, so the row gets room for it.
 */
#include "tkiviconitemdelegate.h"

#include "kivresource.h"

#include <QApplication>
#include <QPainter>
#include <QPixmapCache>
#include <QStyle>
#include <QTextDocument>

TKivIconItemDelegate::TKivIconItemDelegate()
    : QItemDelegate(nullptr)
{
}

void TKivIconItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    // drawDecoration receives no index, so the flag must be stored before the base class paints.
    // It is rewritten for each item; an index without a model counts as no warning.
    m_warning = index.model() ? index.data(Qt::UserRole).toBool() : false;
    QItemDelegate::paint(painter, option, index);
}

void TKivIconItemDelegate::loadPictures() const
{
    if (m_picturesLoaded)
        return;
    // Set before loading, so a picture that cannot be read is not looked for again on every paint.
    m_picturesLoaded = true;
    m_background = kivLoadPixmapResource(QStringLiteral("images/volumeback.png"), QStringList());
    m_arrow = kivLoadPixmapResource(QStringLiteral("images/volumearrow.png"), QStringList());
    m_warningOverlay = kivLoadPixmapResource(QStringLiteral("images/warn_overlay.png"), QStringList());
}

void TKivIconItemDelegate::drawDecoration(QPainter *painter, const QStyleOptionViewItem &option,
                                          const QRect &rect, const QPixmap &pixmap) const
{
    loadPictures();
    if (pixmap.isNull() || !rect.isValid())
        return;

    const QRect box = QStyle::alignedRect(option.direction, option.decorationAlignment, m_background.size(), rect);
    const int x = box.left();
    const int y = box.top() + 5;
    const bool isSelected = option.state & QStyle::State_Selected;
    if (isSelected)
        painter->drawPixmap(x, y, m_background);

    const QPixmap icon = selected(pixmap, option.palette, option.state & QStyle::State_Enabled);
    // Centres the icon on the background: with a background 128 pixels wide it starts (128 - 64) /
    // 2 = 32 pixels right of x.
    const QRect target(x + (m_background.width() - 64) / 2, y + (m_background.height() - 64) / 2, 64, 64);
    painter->drawPixmap(target, icon);

    if (m_warning)
        painter->drawPixmap(x, y, m_warningOverlay);
    else if (isSelected)
        painter->drawPixmap(x, y, m_arrow);
}

QPixmap TKivIconItemDelegate::selected(const QPixmap &pixmap, const QPalette &, bool enabled) const
{
    const QString key = QStringLiteral("%1-%2").arg(QString::number(pixmap.cacheKey(), 16)).arg(enabled ? 1 : 0);
    QPixmap copy;
    if (QPixmapCache::find(key, &copy))
        return copy;
    copy = QPixmap::fromImage(pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
                              Qt::NoOpaqueDetection);
    // The 64-bit product keeps large sizes from overflowing. A 256 by 256 picture at 32 bits takes
    // 256 KB, so a limit below 257 is raised to 257; the cache refuses an entry that costs more
    // than its limit.
    const int kilobytes = int(qint64(copy.width()) * copy.height() * copy.depth() / 8 / 1024);
    if (QPixmapCache::cacheLimit() < kilobytes + 1)
        QPixmapCache::setCacheLimit(kilobytes + 1);
    QPixmapCache::insert(key, copy);
    return copy;
}

void TKivIconItemDelegate::drawDisplay(QPainter *painter, const QStyleOptionViewItem &option, const QRect &rect,
                                       const QString &text) const
{
    QPalette::ColorGroup group = QPalette::Disabled;
    if (option.state & QStyle::State_Enabled)
        group = (option.state & QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
    painter->setPen(option.palette.color(group, QPalette::Text));
    if (text.isEmpty())
        return;

    const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
    painter->save();
    // The document draws from its own origin, so the painter is moved to the text's corner.
    painter->translate(rect.left() + margin, rect.top() + 4);
    QTextDocument document;
    document.setHtml(text);
    document.setPageSize(QSizeF(rect.width() - 2 * margin, rect.height()));
    document.setTextWidth(rect.width() - 2 * margin);
    document.drawContents(painter);
    painter->restore();
}

QSize TKivIconItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QSize base = QItemDelegate::sizeHint(option, index);
    QTextDocument document;
    document.setHtml(index.data(Qt::DisplayRole).toString());
    document.setTextWidth(base.width());
    const QSizeF size = document.size();
    // A text 20 pixels high gives a row of 148.
    return QSize(int(size.width()), int(128 + size.height()));
}
