#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTextEdit>
#include <QtTest>

#include <sys/stat.h>

#include "kivtranslation.h"
#include "setuptestsupport.h"
#include "tkivframe.h"
#include "tstpagreementpage.h"

namespace {

// An agreement element searching the fixture folder.
QString agreement(const QString &attributes, const QString &children)
{
    return QStringLiteral("<agreement %1><search>{dir}</search>%2</agreement>").arg(attributes, children);
}

QByteArray entry(const QString &section, const QString &file, const QString &country, const QString &iso)
{
    return QStringLiteral("[%1]\nLicenseFile=%2\nCountry=%3\nLCID=0000\nISO=%4\n")
        .arg(section, file, country, iso)
        .toLatin1();
}

const QByteArray kGermany = entry(QStringLiteral("Germany"), QStringLiteral("Germany.de.htm"),
                                  QStringLiteral("Germany"), QStringLiteral("de_DE de_AT"));
const QByteArray kFrance =
    entry(QStringLiteral("France"), QStringLiteral("France.htm"), QStringLiteral("France"), QStringLiteral("fr_FR"));
const QByteArray kOther = entry(QStringLiteral("000"), QStringLiteral("All Other Countries.htm"),
                                QStringLiteral("Other Countries"), QStringLiteral("00_00"));

} // namespace

class tst_TStpAgreementPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void identity();
    void notShown_data();
    void notShown();
    void loadFailure_data();
    void loadFailure();
    void localeMode_data();
    void localeMode();
    void choosing_data();
    void choosing();
    void captions();
    void backFollowsTmpPathShown_data();
    void backFollowsTmpPathShown();
    void mapFile_data();
    void mapFile();
    void mapMode_data();
    void mapMode();
    void countryChosenInTheBox();
    void countryRowOnlyForTheMap_data();
    void countryRowOnlyForTheMap();

private:
    struct Page
    {
        SetupFixture f;
        TStpAgreementPage *page = nullptr;
        QScopedPointer<TKivFrame> frame;
    };
    // The configuration with {dir} replaced by the fixture folder.
    bool load(Page &p, const QString &body);
    bool build(Page &p);
};

void tst_TStpAgreementPage::initTestCase()
{
    registerHandlerFactories();
}

void tst_TStpAgreementPage::cleanup()
{
    kivSetLanguageCode(QString());
}

bool tst_TStpAgreementPage::load(Page &p, const QString &body)
{
    QString xml = body;
    xml.replace(QLatin1String("{dir}"), p.f.dir.path());
    if (!p.f.load(setupXml(xml)))
        return false;
    p.page = new TStpAgreementPage(p.f.action);
    p.frame.reset(new TKivFrame(nullptr, p.page));
    return true;
}

bool tst_TStpAgreementPage::build(Page &p)
{
    return p.page->build(p.frame.data());
}

void tst_TStpAgreementPage::identity()
{
    Page p;
    QVERIFY(load(p, QString()));
    QCOMPARE(p.page->objectName(), QStringLiteral("StpAgreementPage"));
    QCOMPARE(p.page->title(), QStringLiteral("License Agreement"));
    QCOMPARE(p.page->listName(), QStringLiteral("License"));
    QCOMPARE(p.page->paramString(QStringLiteral("pageTitle")), QStringLiteral("License Agreement"));
}

void tst_TStpAgreementPage::notShown_data()
{
    QTest::addColumn<QString>("xml"); // null: no configuration at all
    QTest::addColumn<bool>("agreementShownSet");
    QTest::newRow("no configuration") << QString() << false;
    QTest::newRow("no agreement element") << "<product>Widget</product>" << true;
    QTest::newRow("agreement for another platform only")
        << "<agreement platform=\"win32\"><path>a.txt</path></agreement>" << true;
}

void tst_TStpAgreementPage::notShown()
{
    QFETCH(QString, xml);
    QFETCH(bool, agreementShownSet);
    Page p;
    if (xml.isNull()) {
        p.page = new TStpAgreementPage(p.f.action);
    } else {
        QVERIFY(writeFile(p.f.path(QStringLiteral("empty.ini")), "no entries\n"));
        QVERIFY(load(p, xml));
    }
    p.f.action->addPage(p.page);
    QCOMPARE(p.page->willShow(), 0);
    QCOMPARE(p.f.action->nextPage(), nullptr);
    QCOMPARE(p.f.action->paramString(QStringLiteral("agreement_shown")),
             agreementShownSet ? QStringLiteral("0") : QString());
}

void tst_TStpAgreementPage::loadFailure_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("message");
    QTest::newRow("no file for the language nor for en_US")
        << "de_DE" << agreement(QString(), QStringLiteral("<path>none_{locale}.txt</path>"))
        << "The license agreement could not be loaded from \"none_de_DE.txt\", \"none_en_US.txt\".";
    QTest::newRow("en_US tried once") << "en_US" << agreement(QString(), QStringLiteral("<path>none_{locale}.txt</path>"))
                                      << "The license agreement could not be loaded from \"none_en_US.txt\".";
    QTest::newRow("country map without entries")
        << "en_US" << agreement(QStringLiteral("location=\"inifile\""), QStringLiteral("<path>empty.ini</path>"))
        << "The license agreement could not be loaded from \"empty.ini\".";
    QTest::newRow("country map missing")
        << "en_US" << agreement(QStringLiteral("location=\"inifile\""), QStringLiteral("<path>gone.ini</path>"))
        << "The license agreement could not be loaded from \"gone.ini\".";
    QTest::newRow("no file named") << "en_US" << agreement(QString(), QString())
                                   << "The license agreement could not be loaded: setup.xml names no file for it.";
    // eio_*: a file whose read fails, as on a damaged disc; pipe.txt: a
    // named pipe, which must not be waited on.
    QTest::newRow("licence there but unreadable")
        << "de_DE" << agreement(QString(), QStringLiteral("<path>eio_{locale}.txt</path>"))
        << "The license agreement \"eio_de_DE.txt\" was found but could not be read: Input/output error.";
    QTest::newRow("licence a named pipe")
        << "en_US" << agreement(QString(), QStringLiteral("<path>pipe.txt</path>"))
        << "The license agreement \"pipe.txt\" was found but could not be read: Not a regular file.";
    QTest::newRow("country map there but unreadable")
        << "en_US" << agreement(QStringLiteral("location=\"inifile\""), QStringLiteral("<path>eio_map.ini</path>"))
        << "The license agreement \"eio_map.ini\" was found but could not be read: Input/output error.";
}

void tst_TStpAgreementPage::loadFailure()
{
    QFETCH(QString, language);
    QFETCH(QString, xml);
    QFETCH(QString, message);
    kivSetLanguageCode(language);
    Page p;
    QVERIFY(writeFile(p.f.path(QStringLiteral("empty.ini")), "no entries\n"));
    for (const QString &name : {QStringLiteral("eio_de_DE.txt"), QStringLiteral("eio_map.ini")})
        QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), p.f.path(name)));
    QCOMPARE(::mkfifo(QFile::encodeName(p.f.path(QStringLiteral("pipe.txt"))).constData(), 0644), 0);
    QVERIFY(load(p, xml));
    p.f.action->addPage(p.page);
    // The page shows all the same, with the reason in place of the text.
    QCOMPARE(p.page->willShow(), 2);
    QCOMPARE(p.f.action->nextPage(), p.page);
    QVERIFY(!p.page->agreementLoaded());
    QVERIFY(build(p));
    p.frame->show();
    QTextEdit *text = p.frame->findChild<QTextEdit *>();
    QCOMPARE(text->toPlainText(), message);
    QVERIFY(text->toHtml().contains(QLatin1String("color:#ff0000")));

    // Nothing to accept: the choice stays closed and so does Next.
    QSignalSpy next(p.page, &TKivPluginPage::enableNext);
    QVERIFY(p.page->showing());
    for (QRadioButton *button : p.frame->findChildren<QRadioButton *>()) {
        QVERIFY(!button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QVERIFY(!next.isEmpty());
    for (const QList<QVariant> &args : qAsConst(next))
        QCOMPARE(args.at(0).toBool(), false);
}

void tst_TStpAgreementPage::localeMode_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("files"); // in the fixture folder
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("tried");

    const QStringList both{QStringLiteral("eula_de_DE.txt"), QStringLiteral("eula_en_US.txt")};
    QTest::newRow("language found") << "de_DE" << both << true << "eula_de_DE.txt"
                                    << QStringList{QStringLiteral("eula_de_DE.txt")};
    QTest::newRow("language missing, en_US found")
        << "de_DE" << QStringList{QStringLiteral("eula_en_US.txt")} << true << "eula_en_US.txt"
        << QStringList{QStringLiteral("eula_de_DE.txt"), QStringLiteral("eula_en_US.txt")};
    QTest::newRow("neither found") << "fr_FR" << QStringList{QStringLiteral("eula_de_DE.txt")} << true
                                   << "<font color=red>The license agreement could not be loaded from "
                                      "&quot;eula_fr_FR.txt&quot;, &quot;eula_en_US.txt&quot;.</font>"
                                   << QStringList{QStringLiteral("eula_fr_FR.txt"), QStringLiteral("eula_en_US.txt")};
}

void tst_TStpAgreementPage::localeMode()
{
    QFETCH(QString, language);
    QFETCH(QStringList, files);
    QFETCH(bool, shown);
    QFETCH(QString, text);
    QFETCH(QStringList, tried);

    kivSetLanguageCode(language);
    Page p;
    for (const QString &file : files)
        QVERIFY(writeFile(p.f.path(file), file.toUtf8() + QByteArray("\0after the end", 14)));
    QVERIFY(load(p, agreement(QStringLiteral("location=\"here\""), QStringLiteral("<path>eula_{locale}.txt</path>"))));
    QCOMPARE(p.page->prepare(), shown);
    QCOMPARE(p.page->agreementText(), text);
    QStringList attempts = p.f.log.startingWith(QStringLiteral("Trying to load agreement text from "));
    attempts.replaceInStrings(QStringLiteral("Trying to load agreement text from "), QString());
    QCOMPARE(attempts, tried);
    QCOMPARE(p.page->paramString(QStringLiteral("locale")), tried.last().mid(5, 5));

    if (shown && p.page->agreementLoaded()) {
        QVERIFY(build(p));
        QCOMPARE(p.frame->findChild<QTextEdit *>()->toPlainText(), text);
    }
}

void tst_TStpAgreementPage::choosing_data()
{
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QList<bool>>("next"); // after showing, then after each click
    QTest::newRow("nothing chosen") << QStringList() << QList<bool>{false};
    QTest::newRow("accept") << QStringList{QStringLiteral("accept")} << QList<bool>{false, true};
    QTest::newRow("accept then reject") << QStringList{QStringLiteral("accept"), QStringLiteral("reject")}
                                        << QList<bool>{false, true, false};
}

void tst_TStpAgreementPage::choosing()
{
    QFETCH(QStringList, clicks);
    QFETCH(QList<bool>, next);
    Page p;
    QVERIFY(writeFile(p.f.path(QStringLiteral("eula.txt")), "<p>Terms</p>"));
    QVERIFY(load(p, agreement(QString(), QStringLiteral("<path>eula.txt</path>"))));
    QVERIFY(p.page->prepare());
    QVERIFY(build(p));
    p.frame->show();
    QCOMPARE(p.frame->layout()->objectName(), QStringLiteral("mainLayout"));
    QTextEdit *text = p.frame->findChild<QTextEdit *>();
    QVERIFY(text->isReadOnly());
    QCOMPARE(text->toPlainText(), QStringLiteral("Terms"));

    QList<QRadioButton *> buttons = p.frame->findChildren<QRadioButton *>();
    QCOMPARE(buttons.size(), 2);
    QRadioButton *accept = buttons.at(0)->text().contains(QLatin1String("accept")) ? buttons.at(0) : buttons.at(1);
    QRadioButton *reject = accept == buttons.at(0) ? buttons.at(1) : buttons.at(0);
    QVERIFY(accept->isEnabled() && reject->isEnabled());

    QSignalSpy spy(p.page, &TKivPluginPage::enableNext);
    QVERIFY(p.page->showing());
    for (const QString &click : clicks)
        QTest::mouseClick(click == QLatin1String("accept") ? accept : reject, Qt::LeftButton);
    QList<bool> seen;
    for (const QList<QVariant> &args : qAsConst(spy))
        seen.append(args.at(0).toBool());
    QCOMPARE(seen, next);

    // The choice stays while the wizard goes back and forth.
    spy.clear();
    QVERIFY(p.page->prepare());
    QVERIFY(p.page->showing());
    QCOMPARE(spy.last().at(0).toBool(), next.last());
}

void tst_TStpAgreementPage::captions()
{
    kivSetLanguageCode(QStringLiteral("de_DE"));
    Page p;
    QVERIFY(writeFile(p.f.path(QStringLiteral("eula.txt")), "Terms"));
    p.f.action->setParam(QStringLiteral("product"), QStringLiteral("Widget"), false);
    QVERIFY(load(p, agreement(QString(), QStringLiteral("<path>eula.txt</path><text_agree>Yes to {product}</text_agree>"
                                                       "<locale name=\"de_DE\"><text_reject>Nein</text_reject></locale>"
                                                       "<text_reject>No</text_reject>"))));
    QVERIFY(p.page->prepare());
    QVERIFY(build(p));
    QStringList texts;
    for (QRadioButton *b : p.frame->findChildren<QRadioButton *>())
        texts.append(b->text());
    QCOMPARE(texts, (QStringList{QStringLiteral("Yes to Widget"), QStringLiteral("Nein")}));
    QCOMPARE(p.frame->findChild<QLabel *>(QStringLiteral("fpCountryLabel"))->text(),
             QStringLiteral("Country or Region: "));
}

void tst_TStpAgreementPage::backFollowsTmpPathShown_data()
{
    QTest::addColumn<QString>("value"); // null: not set
    QTest::addColumn<bool>("back");
    QTest::newRow("unset") << QString() << false;
    QTest::newRow("0, as the script sets it without a payload") << "0" << false;
    QTest::newRow("1") << "1" << true;
}

void tst_TStpAgreementPage::backFollowsTmpPathShown()
{
    QFETCH(QString, value);
    QFETCH(bool, back);
    Page p;
    QVERIFY(writeFile(p.f.path(QStringLiteral("eula.txt")), "Terms"));
    QVERIFY(load(p, agreement(QString(), QStringLiteral("<path>eula.txt</path>"))));
    if (!value.isNull())
        p.f.action->setParam(QStringLiteral("tmp_path_shown"), value.toLong(), false);
    QVERIFY(p.page->prepare());
    QVERIFY(build(p));
    QSignalSpy spy(p.page, &TKivPluginPage::enableBack);
    QVERIFY(p.page->showing());
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), back);
}

void tst_TStpAgreementPage::mapFile_data()
{
    QTest::addColumn<QByteArray>("map");
    QTest::addColumn<QStringList>("countries"); // "country|file|iso|section"

    QTest::newRow("entries separated by an empty line")
        << kGermany + "\n" + kFrance
        << QStringList{QStringLiteral("France|France.htm|fr_FR|France"),
                       QStringLiteral("Germany|Germany.de.htm|de_DE de_AT|Germany")};
    QTest::newRow("entries back to back lose the second")
        << kGermany + kFrance << QStringList{QStringLiteral("Germany|Germany.de.htm|de_DE de_AT|Germany")};
    QTest::newRow("carriage returns stay in the section only")
        << QByteArray("[Germany]\r\nLicenseFile= Germany.htm \r\nCountry=Germany\r\nISO=de_DE\r\n")
        << QStringList{QStringLiteral("Germany|Germany.htm|de_DE|Germany\r")};
    QTest::newRow("Latin-1 names") << QByteArray("[AT]\nCountry=\xd6sterreich\nLicenseFile=at.htm\n")
                                   << QStringList{QStringLiteral("\u00d6sterreich|at.htm||AT")};
    QTest::newRow("a later line overrides, the first key of a line counts")
        << QByteArray("[X]\nCountry=One\nCountry=Two ISO=xx\nLicenseFile=ISO=f.htm\n")
        << QStringList{QStringLiteral("Two ISO=xx|ISO=f.htm||X")};
    QTest::newRow("the sixth line is never read")
        << QByteArray("[X]\n\n\n\n\nCountry=Late\n") << QStringList{QStringLiteral("|||X")};
    QTest::newRow("same country twice: the later wins")
        << kGermany + "\n" + QByteArray("[Again]\nCountry=Germany\nLicenseFile=again.htm\n")
        << QStringList{QStringLiteral("Germany|again.htm||Again")};
    QTest::newRow("bytes after a NUL are not read") << kFrance + QByteArray("\0\n", 2) + "\n" + kGermany
                                                    << QStringList{QStringLiteral("France|France.htm|fr_FR|France")};
    QTest::newRow("a header cut short at the end") << QByteArray("junk\n[Last]\nCountry=End")
                                                   << QStringList{QStringLiteral("End|||Last")};
}

void tst_TStpAgreementPage::mapFile()
{
    QFETCH(QByteArray, map);
    QFETCH(QStringList, countries);
    Page p;
    QVERIFY(writeFile(p.f.path(QStringLiteral("map.ini")), map));
    QVERIFY(load(p, agreement(QStringLiteral("location=\"inifile\""), QString())));
    QVERIFY(p.page->loadLocationMap(QStringLiteral("map.ini")));
    QStringList read;
    const QMap<QString, TStpCountry> &m = p.page->countryMap();
    for (auto it = m.cbegin(); it != m.cend(); ++it) {
        QCOMPARE(it.key(), it.value().country());
        read.append(QStringList{it.value().country(), it.value().licenseFile(), it.value().iso(),
                                it.value().section()}
                        .join(QLatin1Char('|')));
    }
    QCOMPARE(read, countries);
}

void tst_TStpAgreementPage::mapMode_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QByteArray>("map");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("current"); // the box's current text
    QTest::addColumn<QStringList>("box");
    QTest::addColumn<QString>("file");

    const QByteArray all = kGermany + "\n" + kFrance + "\n" + kOther;
    QTest::newRow("country from the ISO list")
        << "de_AT" << all << "" << "Germany"
        << QStringList{QStringLiteral("France"), QStringLiteral("Germany"), QStringLiteral("Other Countries")}
        << "Germany.txt";
    QTest::newRow("configured extension") << "fr_FR" << all << ".htm" << "France"
                                          << QStringList{QStringLiteral("France"), QStringLiteral("Germany"),
                                                         QStringLiteral("Other Countries")}
                                          << "France.htm";
    QTest::newRow("no match: the map's Other Countries")
        << "ja_JP" << all << "" << "Other Countries"
        << QStringList{QStringLiteral("France"), QStringLiteral("Germany"), QStringLiteral("Other Countries")}
        << "All Other Countries.txt";
    QTest::newRow("no match and no Other Countries entry: the first entry is renamed")
        << "ja_JP" << kGermany + "\n" + kFrance << "" << "Other Countries"
        << QStringList{QStringLiteral("Other Countries"), QStringLiteral("Germany")} << "All Other Countries.txt";
}

void tst_TStpAgreementPage::mapMode()
{
    QFETCH(QString, language);
    QFETCH(QByteArray, map);
    QFETCH(QString, extension);
    QFETCH(QString, current);
    QFETCH(QStringList, box);
    QFETCH(QString, file);

    kivSetLanguageCode(language);
    Page p;
    QVERIFY(writeFile(p.f.path(QStringLiteral("countries.ini")), map));
    const QStringList names{QStringLiteral("Germany"), QStringLiteral("France"), QStringLiteral("All Other Countries")};
    for (const QString &name : names) {
        QVERIFY(writeFile(p.f.path(name + QStringLiteral(".txt")), name.toUtf8() + " text"));
        QVERIFY(writeFile(p.f.path(name + QStringLiteral(".htm")), name.toUtf8() + " page"));
    }
    const QString ext = extension.isEmpty() ? QString() : QStringLiteral("<extension>%1</extension>").arg(extension);
    QVERIFY(load(p, agreement(QStringLiteral("location=\"inifile\""),
                              QStringLiteral("<path>countries.ini</path>") + ext)));

    QVERIFY(p.page->prepare());
    QVERIFY(p.f.log.contains(QStringLiteral("Default Country File path:") + file));
    QVERIFY(p.f.log.contains(QStringLiteral("ASCII country code found: ") + language));
    const QString kind = file.endsWith(QLatin1String(".htm")) ? QStringLiteral(" page") : QStringLiteral(" text");
    QCOMPARE(p.page->agreementText(), QFileInfo(file).completeBaseName() + kind);

    QVERIFY(build(p));
    QComboBox *combo = p.frame->findChild<QComboBox *>();
    QVERIFY(combo);
    QVERIFY(!combo->isEditable());
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items.append(combo->itemText(i));
    QCOMPARE(items, box);
    QCOMPARE(combo->currentText(), current);
}

void tst_TStpAgreementPage::countryChosenInTheBox()
{
    kivSetLanguageCode(QStringLiteral("de_DE"));
    Page p;
    QVERIFY(writeFile(p.f.path(QStringLiteral("countries.ini")), kGermany + "\n" + kFrance));
    QVERIFY(writeFile(p.f.path(QStringLiteral("Germany.txt")), "Deutsch"));
    QVERIFY(load(p, agreement(QStringLiteral("location=\"inifile\""), QStringLiteral("<path>countries.ini</path>"))));
    QVERIFY(p.page->prepare());
    QVERIFY(build(p));
    QComboBox *combo = p.frame->findChild<QComboBox *>();
    QTextEdit *text = p.frame->findChild<QTextEdit *>();
    QCOMPARE(text->toPlainText(), QStringLiteral("Deutsch"));
    QRadioButton *accept = p.frame->findChildren<QRadioButton *>().at(0);
    accept->setChecked(true);

    // France has no file: the page says so; the choice stays, closed,
    // and Next is disabled.
    QSignalSpy next(p.page, &TKivPluginPage::enableNext);
    combo->setCurrentIndex(combo->findText(QStringLiteral("France")));
    emit combo->textActivated(combo->currentText());
    QCOMPARE(text->toPlainText(), QStringLiteral("The license agreement could not be loaded from \"France.txt\"."));
    QVERIFY(p.f.log.contains(QStringLiteral("File path:France.txt")));
    QVERIFY(accept->isChecked());
    QVERIFY(!accept->isEnabled());
    QCOMPARE(next.last().at(0).toBool(), false);

    // Later prepares load the box's country, and the choice opens again.
    QVERIFY(writeFile(p.f.path(QStringLiteral("France.txt")), "Fran\xc3\xa7" "ais"));
    QVERIFY(p.page->prepare());
    QCOMPARE(p.page->agreementText(), QStringLiteral("Fran\u00e7ais"));
    QVERIFY(p.page->showing());
    QVERIFY(accept->isEnabled());
    QCOMPARE(next.last().at(0).toBool(), true);
}

void tst_TStpAgreementPage::countryRowOnlyForTheMap_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<bool>("countryRow");
    QTest::newRow("by language") << "" << false;
    QTest::newRow("another location") << "location=\"registry\"" << false;
    QTest::newRow("country map") << "location=\"inifile\"" << true;
}

void tst_TStpAgreementPage::countryRowOnlyForTheMap()
{
    QFETCH(QString, attributes);
    QFETCH(bool, countryRow);
    kivSetLanguageCode(QStringLiteral("de_DE"));
    Page p;
    QVERIFY(writeFile(p.f.path(QStringLiteral("countries.ini")), kGermany));
    QVERIFY(writeFile(p.f.path(QStringLiteral("Germany.txt")), "Deutsch"));
    const QString path = countryRow ? QStringLiteral("countries.ini") : QStringLiteral("Germany.txt");
    QVERIFY(load(p, agreement(attributes, QStringLiteral("<path>%1</path>").arg(path))));
    QVERIFY(p.page->prepare());
    QVERIFY(build(p));
    p.frame->show();
    QLabel *label = p.frame->findChild<QLabel *>(QStringLiteral("fpCountryLabel"));
    QComboBox *box = p.frame->findChild<QComboBox *>(QStringLiteral("fpCountryBox"));
    QVERIFY(label && box);
    QCOMPARE(label->isVisible(), countryRow);
    QCOMPARE(box->isVisible(), countryRow);
    if (countryRow)
        QCOMPARE(box->currentText(), QStringLiteral("Germany"));

    // The first Tab stop: the box only when it is there to choose.
    QWidget *first = p.frame->nextInFocusChain();
    while (first != p.frame.data()
           && !(first->isVisibleTo(p.frame.data()) && first->isEnabled() && (first->focusPolicy() & Qt::TabFocus)))
        first = first->nextInFocusChain();
    QCOMPARE(first == box, countryRow);
}

QTEST_MAIN(tst_TStpAgreementPage)
#include "tst_tstpagreementpage.moc"
