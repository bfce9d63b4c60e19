/*
 * Both mouse handlers bypass QLabel's own handling and use QWidget's; a release then starts a
 * click on the buddy button, if there still is one.
 */
#include "tkivlabel.h"

#include <QAbstractButton>

TKivLabel::TKivLabel(QAbstractButton *buddy, QWidget *parent, const char *name, Qt::WindowFlags flags)
    : QLabel(parent, flags)
    , m_buddy(buddy)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
}

TKivLabel::TKivLabel(QAbstractButton *buddy, const QString &text, QWidget *parent, const char *name,
                     Qt::WindowFlags flags)
    : QLabel(text, parent, flags)
    , m_buddy(buddy)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
}

void TKivLabel::mousePressEvent(QMouseEvent *event)
{
    // A plain widget's handling: no text selection on the label.
    QWidget::mousePressEvent(event);
}

void TKivLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    // The button is shown pressed for 100 milliseconds, then released, which emits its clicked
    // signal.
    if (m_buddy)
        m_buddy->animateClick(100);
}
