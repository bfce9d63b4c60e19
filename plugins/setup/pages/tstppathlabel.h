#ifndef TSTPPATHLABEL_H
#define TSTPPATHLABEL_H

#include <QLabel>
#include <QString>

// A label that shows a path on one line. It never asks for more width than
// a few characters: a path longer than the room it gets is elided in the
// middle, and the whole path is its tooltip. text() is the whole path.
class TStpPathLabel : public QLabel
{
    Q_OBJECT

public:
    explicit TStpPathLabel(QWidget *parent = nullptr);
    ~TStpPathLabel() override;

    QSize minimumSizeHint() const override;
    // The text as it is drawn at the label's width.
    QString shownText() const;

public slots:
    // Hides QLabel::setText, also for connections made by name.
    void setText(const QString &path);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// path as rich text that may wrap: escaped, with a possible line break after
// every "/" and inside long names, so that a message naming a long path
// fits a narrow page.
QString stpWrappablePath(const QString &path);

#endif // TSTPPATHLABEL_H
