#ifndef TKIVICONITEMDELEGATE_H
#define TKIVICONITEMDELEGATE_H

#include <QItemDelegate>
#include <QPixmap>

// Draws volume entries: a large icon over a selection background, a
// selection arrow or a warning overlay, and the display text as rich text.
// Roles read: 0 (display text) and 32 (warning flag).
class TKivIconItemDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    TKivIconItemDelegate();

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // At least 128 pixels plus the height of the item's text.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    void drawDisplay(QPainter *painter, const QStyleOptionViewItem &option, const QRect &rect,
                     const QString &text) const override;
    void drawDecoration(QPainter *painter, const QStyleOptionViewItem &option, const QRect &rect,
                        const QPixmap &pixmap) const override;

    // The icon as drawn, unchanged but converted once per picture and
    // enabled state and kept in the pixmap cache.
    QPixmap selected(const QPixmap &pixmap, const QPalette &palette, bool enabled) const;

private:
    // The three pictures, read on first use rather than on every paint.
    void loadPictures() const;

    mutable bool m_warning = false;
    mutable bool m_picturesLoaded = false;
    mutable QPixmap m_background;
    mutable QPixmap m_arrow;
    mutable QPixmap m_warningOverlay;
};

#endif // TKIVICONITEMDELEGATE_H
