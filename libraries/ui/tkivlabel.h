#ifndef TKIVLABEL_H
#define TKIVLABEL_H

#include <QLabel>
#include <QPointer>

class QAbstractButton;

// A label that clicks its buddy button when the mouse is released on it,
// so the text beside a check box toggles it too. The buddy is not owned; a
// deleted buddy reads as none.
class TKivLabel : public QLabel
{
    Q_OBJECT

public:
    TKivLabel(QAbstractButton *buddy, QWidget *parent, const char *name = nullptr,
              Qt::WindowFlags flags = Qt::WindowFlags());
    TKivLabel(QAbstractButton *buddy, const QString &text, QWidget *parent, const char *name = nullptr,
              Qt::WindowFlags flags = Qt::WindowFlags());

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPointer<QAbstractButton> m_buddy;
};

#endif // TKIVLABEL_H
