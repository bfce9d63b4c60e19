#ifndef TSTPAGREEMENTPAGE_H
#define TSTPAGREEMENTPAGE_H

#include "tkivpluginpage.h"
#include "tstpcountry.h"

#include <QHash>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QTextFrame>
#include <QTimer>

#include <memory>

class QButtonGroup;
class QComboBox;
class QRadioButton;
class QTextDocument;
class QTextEdit;
class QThread;
class TKivFrame;
class TKivPluginAction;
class TKivXmlNode;
class TStpManager;

// The licence agreement page of the install task ("StpAgreementPage"),
// shown whenever setup.xml has an agreement element. Next is enabled only
// while "accept" is chosen; when the agreement text could not be loaded,
// the page says so, naming the files it tried, and the choice stays closed.
//
// The agreement element of setup.xml selects one of two modes. Locale mode
// fills the file name pattern ("path") with the language code, then with
// "en_US". Country map mode (location="inifile") reads a map of one
// agreement file per country or region; the user picks the country in a
// box above the text. Map file entries look like
//     [Section]
//     LicenseFile=Germany.de.htm
//     Country=Germany
//     LCID=0407
//     ISO=de_DE de_AT
//     (an empty line)
// Each entry's header and the four lines below it are read; scanning goes
// on six lines below the header.
//
// The text view holds the agreement only while the page is shown: it is
// put in from the top in steps of a few milliseconds, so that the window
// answers while a licence of many megabytes comes, and taken out when the
// page is left, so that the window's later refreshes do not read it again.
// A rich text is first read by the toolkit on a thread of its own, into a
// document that the page keeps while the text stays the same; the steps
// copy it into the view.
class TStpAgreementPage : public TKivPluginPage
{
    Q_OBJECT

public:
    // Takes the setup manager from the action's object "SetupManager".
    explicit TStpAgreementPage(TKivPluginAction *action);
    ~TStpAgreementPage() override;

    QString sideBarImageName() override;

    // The agreement of the country chosen in the box or, before the box is
    // built, of the default country; location is only logged.
    bool loadMappedAgreement(const QString &location);
    // Reads one agreement file along the agreement's search list.
    bool loadAgreement(const QString &file);

    // The loaded agreement, or the error text of the last failed load.
    QString agreementText() const { return m_agreementText; }
    // Whether the text shown is an agreement that was loaded.
    bool agreementLoaded() const { return m_loaded; }
    const QMap<QString, TStpCountry> &countryMap() const { return m_countries; }
    // Whether the agreement is still being put into the text view (or, as
    // rich text, read for it).
    bool isShowingText() const { return m_textSteps.isActive() || m_waitingForRichText; }

public slots:
    // True when willShow() answers more than 1: whenever there is an
    // agreement element.
    bool prepare() override;
    bool build(TKivFrame *pParent) override;
    bool showing() override;
    bool shown() override;
    bool hiding() override;
    virtual void decision(int id);
    virtual void textMoving(int x);
    virtual void locationChanged(const QString &s);
    // Reloads the agreement; 2 when there is an agreement element, else 0.
    TKivPluginPage::showState willShow() override;
    // Adds the entries of the map file s; true when the map holds any.
    bool loadLocationMap(const QString &s);
    // The first country, by name, whose ISO codes contain the language
    // code; else the built-in default.
    TStpCountry getDefaultCountry();
    // Loads the agreement: 2 when one was loaded, else 0.
    TKivPluginPage::showState initialize();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Next by the accept button (and, while required, the scroll to the end).
    void updateNext();
    // The choice is open once an agreement is loaded (and, while required,
    // scrolled to its end).
    void updateChoice();
    // The agreement text says that nothing could be loaded from the files
    // tried, or why the first one that is there could not be read.
    void setLoadFailure();
    // Reads file along the agreement's search list; a file that is there but
    // cannot be read is noted for setLoadFailure.
    QByteArray readFile(const QString &file);
    // Forgets the files tried.
    void clearTried();
    QStringList searchList();
    // Puts the agreement text into the view, from the top, in steps: plain
    // text by lines, rich text (as the toolkit's text edit recognises it)
    // once it is read, by pieces of its document.
    void showText();
    void showTextStep();
    // Reads the agreement text as rich text on a thread of its own.
    void buildRichText();
    void richTextBuilt();
    // Starts the steps that copy the read rich text into the view.
    void startRichSteps();
    // Copies the next piece of the read rich text into the view.
    void copyRichPiece();
    // Takes the text out of the view; the scroll position is kept for the
    // next time it is shown.
    void dropText();

    QPointer<QTextEdit> m_text;
    QPointer<QButtonGroup> m_choice;
    QPointer<QRadioButton> m_accept;
    QPointer<QRadioButton> m_reject;
    QPointer<TStpManager> m_manager;
    QString m_agreementText;
    bool m_loaded = false;
    // The files the last load tried, in order.
    QStringList m_tried;
    // The first of them that was there but could not be read, and why.
    QString m_unreadFile;
    QString m_unreadReason;
    QString m_acceptText;
    QString m_rejectText;
    bool m_scrollRequired = true;
    bool m_scrolledToEnd = false;
    QPointer<QComboBox> m_countryBox;
    QMap<QString, TStpCountry> m_countries;
    bool m_boxBuilt = false;
    TKivXmlNode *m_root = nullptr;
    TKivXmlNode *m_agreement = nullptr;

    // The view's document while it shows no text; the page owns it.
    QPointer<QTextDocument> m_blank;
    // The document that holds the text while the page is shown.
    QPointer<QTextDocument> m_shown;
    QTimer m_textSteps;
    // The plain text being put in, and how much of it is in.
    QString m_pendingText;
    int m_shownUpTo = 0;
    // Where the user left the text, until the text shown reaches there.
    int m_scrollValue = 0;

    // The thread reading a rich text, the document it reads into (the page
    // owns it; the thread hands it back to the page's thread at its end)
    // and the text it reads.
    std::unique_ptr<QThread> m_builder;
    QTextDocument *m_building = nullptr;
    QString m_buildingText;
    // The last rich text read, and its text.
    QPointer<QTextDocument> m_built;
    QString m_builtText;
    // The view waits for a rich text being read.
    bool m_waitingForRichText = false;
    // Copying the rich text into the view: the root frame's next item, the
    // position where the next piece begins, and the lists of the view by
    // those of the read document (object indices), for a list that goes
    // on across pieces.
    bool m_showingRichText = false;
    QTextFrame::iterator m_nextItem;
    int m_copiedUpTo = 0;
    QHash<int, int> m_lists;
};

#endif // TSTPAGREEMENTPAGE_H
