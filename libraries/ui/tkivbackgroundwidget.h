#ifndef TKIVBACKGROUNDWIDGET_H
#define TKIVBACKGROUNDWIDGET_H

#include <QColor>
#include <QPixmap>
#include <QPoint>
#include <QWidget>

// A plain widget that paints, over its style background, a fill colour, a
// picture at an offset and a one-pixel border. Both colours start fully
// transparent, so at first only the picture shows. Setters do not repaint.
class TKivBackgroundWidget : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QPixmap backPixmap READ backPixmap WRITE setBackPixmap DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(QPoint backOffset READ backOffset WRITE setBackOffset DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(QColor backColor READ backColor WRITE setBackColor DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor DESIGNABLE true SCRIPTABLE true STORED true)

public:
    TKivBackgroundWidget(QWidget *parent, Qt::WindowFlags flags = Qt::WindowFlags());

    // Form loader creator: a widget of parent named name.
    static QWidget *create(const QString &className, QWidget *parent, const QString &name);

    QPixmap backPixmap() const { return m_backPixmap; }
    void setBackPixmap(const QPixmap &pixmap) { m_backPixmap = pixmap; }
    QPoint backOffset() const { return m_backOffset; }
    void setBackOffset(const QPoint &offset) { m_backOffset = offset; }
    QColor backColor() const { return m_backColor; }
    void setBackColor(const QColor &color) { m_backColor = color; }
    QColor borderColor() const { return m_borderColor; }
    void setBorderColor(const QColor &color) { m_borderColor = color; }

    // The picture of a file or resource path; a null picture when it does
    // not load.
    Q_INVOKABLE void setBackPixmapFromUrl(QString url);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_backPixmap;
    QPoint m_backOffset;
    QColor m_backColor;
    QColor m_borderColor;
};

#endif // TKIVBACKGROUNDWIDGET_H
