#ifndef TKIVFRAME_H
#define TKIVFRAME_H

#include <QPointer>
#include <QWidget>

class TKivPluginPage;

// The widget that holds one page inside the page stack. The page builds its
// widgets into it; the frame does not own the page and forgets it when the
// page is destroyed.
class TKivFrame : public QWidget
{
    Q_OBJECT

public:
    TKivFrame(QWidget *parent, TKivPluginPage *page, const char *name = nullptr,
              Qt::WindowFlags f = Qt::WindowFlags());
    ~TKivFrame() override;

    TKivPluginPage *page() const;

    using QWidget::setFocus;

public slots:
    virtual void setPage(TKivPluginPage *pPage);
    // Hands the focus to the page, which puts it on its first input.
    virtual void setFocus();

private:
    QPointer<TKivPluginPage> m_page;
};

#endif // TKIVFRAME_H
