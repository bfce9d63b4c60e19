/*
 * Builds the background widget for the form loader and paints it in layers, each over the last:
 * style, fill colour, picture, border.
 */
#include "tkivbackgroundwidget.h"

#include "kivresource.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>

TKivBackgroundWidget::TKivBackgroundWidget(QWidget *parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
    , m_backOffset(0, 0)
    , m_backColor(0, 0, 0, 0)
    , m_borderColor(0, 0, 0, 0)
{
}

QWidget *TKivBackgroundWidget::create(const QString &, QWidget *parent, const QString &name)
{
    TKivBackgroundWidget *widget = new TKivBackgroundWidget(parent);
    widget->setObjectName(name);
    return widget;
}

void TKivBackgroundWidget::setBackPixmapFromUrl(QString url)
{
    setBackPixmap(kivReadPixmap(url));
}

void TKivBackgroundWidget::paintEvent(QPaintEvent *)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    // Lets style sheets paint the widget first.
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    painter.fillRect(rect(), m_backColor);
    painter.drawPixmap(m_backOffset, m_backPixmap);
    painter.setPen(m_borderColor);
    // A one-pixel pen draws the right and bottom lines at x + width and y + height. For a widget
    // 100 wide, 99 puts the right line in the last visible column.
    painter.drawRect(0, 0, width() - 1, height() - 1);
}
