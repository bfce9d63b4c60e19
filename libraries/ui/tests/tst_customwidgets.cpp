/*
 * Tests the background widget, the scrolling item views, the clickable label and the icon delegate
 * by what they paint, how they react to events and what they log. The painting tests render into a
 * QImage and check pixels, at known positions or by searching for a colour that belongs to one
 * picture. Delegate tests that need pictures write them into a ResourceFolder first and then paint
 * a single model item through paintItem. A function ending in _data fills the rows for the test of
 * the same name, which runs once per row.
 */
#include <QPaintEvent>
#include <QPainter>
#include <QPixmapCache>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QtTest>

#include "tkivbackgroundwidget.h"
#include "tkiviconitemdelegate.h"
#include "tkivitemviews.h"
#include "tkivlabel.h"
#include "uitestsupport.h"

// Collects the regions painted on a widget.
class PaintRecorder : public QObject
{
public:
    QRegion painted;        // all that was painted
    QList<QRegion> paints;  // each paint's region, in order

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent *>(event)->region();
            paints << static_cast<QPaintEvent *>(event)->region();
        }
        // False lets the event go on to the widget; true would swallow the paint and the view
        // would stay blank.
        return false;
    }
};

// Opens the delegate's icon conversion to the test.
class OpenDelegate : public TKivIconItemDelegate
{
public:
    using TKivIconItemDelegate::selected;
};

class tst_CustomWidgets : public QObject
{
    Q_OBJECT

private slots:
    void backgroundInitiallyTransparent();
    void backgroundFillAndBorder();
    void backgroundPicture();
    void backgroundCreator();

    void scrollRepaintsWholeView_data();
    void scrollRepaintsWholeView();

    void labelClicksBuddy();
    void labelWithoutBuddy();

    void delegateDecoration_data();
    void delegateDecoration();
    void delegateReadsPicturesOnce();
    void delegateIconCache();
    void delegateSizeHint();
    void shippedPictures_data();
    void shippedPictures();
};

// Renders the widget without showing it. The fixed format gives the pixel checks plain 32-bit
// colours whatever the platform's pixmap format is.
static QImage grabbed(QWidget *widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

void tst_CustomWidgets::backgroundInitiallyTransparent()
{
    TKivBackgroundWidget widget(nullptr);
    QCOMPARE(widget.backColor(), QColor(0, 0, 0, 0));
    QCOMPARE(widget.borderColor(), QColor(0, 0, 0, 0));
    QCOMPARE(widget.backOffset(), QPoint(0, 0));
    QVERIFY(widget.backPixmap().isNull());
    QPalette palette = widget.palette();
    // The palette's window colour lies under whatever the widget paints. With fill and border
    // fully transparent, green must show through at every pixel, the edges included.
    palette.setColor(QPalette::Window, QColor(0, 128, 0));
    widget.setPalette(palette);
    widget.resize(20, 10);
    const QImage image = grabbed(&widget);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            QCOMPARE(QColor(image.pixel(x, y)), QColor(0, 128, 0));
    }
}

void tst_CustomWidgets::backgroundFillAndBorder()
{
    TKivBackgroundWidget widget(nullptr);
    widget.setBackColor(Qt::white);
    widget.setBorderColor(Qt::black);
    widget.resize(20, 10);
    const QImage image = grabbed(&widget);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The border is one pixel wide and lies inside the widget: for 20x10 that is columns 0
            // and 19 and rows 0 and 9.
            const bool edge = x == 0 || y == 0 || x == image.width() - 1 || y == image.height() - 1;
            QVERIFY2(QColor(image.pixel(x, y)) == (edge ? QColor(Qt::black) : QColor(Qt::white)),
                     qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
        }
    }
}

void tst_CustomWidgets::backgroundPicture()
{
    QTemporaryDir dir;
    QPixmap red(4, 3);
    red.fill(Qt::red);
    QVERIFY(red.save(dir.filePath("red.png")));

    TKivBackgroundWidget widget(nullptr);
    widget.setBackColor(Qt::white);
    widget.setBackPixmapFromUrl(dir.filePath("red.png"));
    QCOMPARE(widget.backPixmap().size(), QSize(4, 3));
    // The 4x3 picture at offset 5,2 covers columns 5 to 8 and rows 2 to 4. So 5,2 and 8,4 are its
    // opposite corners, while 4,2 and 9,5 lie just outside and show the white fill. This also
    // proves that the picture is not tiled.
    widget.setBackOffset(QPoint(5, 2));
    widget.resize(20, 10);
    const QImage image = grabbed(&widget);
    QCOMPARE(QColor(image.pixel(5, 2)), QColor(Qt::red));
    QCOMPARE(QColor(image.pixel(8, 4)), QColor(Qt::red));
    QCOMPARE(QColor(image.pixel(4, 2)), QColor(Qt::white));
    QCOMPARE(QColor(image.pixel(9, 5)), QColor(Qt::white));

    // A path that does not load clears the picture.
    widget.setBackPixmapFromUrl(dir.filePath("absent.png"));
    QVERIFY(widget.backPixmap().isNull());
    // Loaded again so that the null path has a picture to clear; otherwise the last check would
    // pass without any effect.
    widget.setBackPixmapFromUrl(dir.filePath("red.png"));
    QVERIFY(!widget.backPixmap().isNull());
    widget.setBackPixmapFromUrl(QString());
    QVERIFY(widget.backPixmap().isNull());
}

void tst_CustomWidgets::backgroundCreator()
{
    QWidget parent;
    QWidget *made = TKivBackgroundWidget::create(QStringLiteral("TKivBackgroundWidget"), &parent,
                                                 QStringLiteral("background"));
    QVERIFY(qobject_cast<TKivBackgroundWidget *>(made));
    QCOMPARE(made->parentWidget(), &parent);
    QCOMPARE(made->objectName(), QStringLiteral("background"));
    // A widget made without its parent would be a window of its own.
    QVERIFY(!made->isWindow());
}

void tst_CustomWidgets::scrollRepaintsWholeView_data()
{
    QTest::addColumn<QString>("className");
    QTest::newRow("list") << "TKivListWidget";
    QTest::newRow("tree") << "TKivTreeWidget";
}

void tst_CustomWidgets::scrollRepaintsWholeView()
{
    QFETCH(QString, className);
    // The holder owns the view made below, so deleting the holder at the end of the scope deletes
    // the view too.
    QScopedPointer<QWidget> holder(new QWidget);
    QAbstractItemView *view = nullptr;
    if (className == QLatin1String("TKivListWidget")) {
        TKivListWidget *list = qobject_cast<TKivListWidget *>(
            TKivListWidget::create(className, holder.data(), QStringLiteral("volumes")));
        // 200 rows are far more than a view 300 pixels high can show, so the scroll bar has room
        // to move.
        for (int i = 0; i < 200; ++i)
            list->addItem(QString::number(i));
        view = list;
    } else {
        TKivTreeWidget *tree = qobject_cast<TKivTreeWidget *>(
            TKivTreeWidget::create(className, holder.data(), QStringLiteral("volumes")));
        for (int i = 0; i < 200; ++i)
            tree->addTopLevelItem(new QTreeWidgetItem(QStringList() << QString::number(i)));
        view = tree;
    }
    QVERIFY(view);
    QCOMPARE(view->objectName(), QStringLiteral("volumes"));
    view->resize(200, 300);
    holder->resize(200, 300);
    PaintRecorder recorder;
    // Item views paint their rows on the viewport, so a filter on the view itself would miss these
    // paints.
    view->viewport()->installEventFilter(&recorder);
    holder->show();
    QVERIFY(QTest::qWaitForWindowExposed(holder.data()));
    const QRegion whole(view->viewport()->rect());
    // Waits until the paints add up to the whole viewport. A late part of the first exposure could
    // otherwise be taken for a paint caused by the scroll.
    QTRY_COMPARE(recorder.painted.intersected(whole), whole);

    // The first paint after the scroll covers the whole view, not the
    // strip that scrolled in alone.
    recorder.paints.clear();
    // After a short scroll most rows are still in view, and Qt would normally move their pixels
    // and repaint just the uncovered strip. That shortcut is what the check below rules out.
    view->verticalScrollBar()->setValue(4);
    QTRY_VERIFY(!recorder.paints.isEmpty());
    QCOMPARE(recorder.paints.first().intersected(whole), whole);
}

void tst_CustomWidgets::labelClicksBuddy()
{
    QWidget window;
    QPushButton *buddy = new QPushButton(QStringLiteral("Restart"), &window);
    TKivLabel *label = new TKivLabel(buddy, QStringLiteral("Restart the computer"), &window, "restartLabel");
    QCOMPARE(label->objectName(), QStringLiteral("restartLabel"));
    QCOMPARE(label->text(), QStringLiteral("Restart the computer"));
    QSignalSpy clicked(buddy, &QAbstractButton::clicked);

    // The press alone must leave the buddy untouched. The release pushes it down at once, but
    // clicked() comes later from the event loop, hence a count of 0 first and 1 after waiting.
    QTest::mousePress(label, Qt::LeftButton);
    QVERIFY(!buddy->isDown());
    QTest::mouseRelease(label, Qt::LeftButton);
    QVERIFY(buddy->isDown());
    QCOMPARE(clicked.count(), 0);
    QTRY_COMPARE(clicked.count(), 1);
    QVERIFY(!buddy->isDown());
    // Leaves time for a second click to arrive, so that the count shows exactly one click for one
    // press and release.
    QTest::qWait(150);
    QCOMPARE(clicked.count(), 1);
}

void tst_CustomWidgets::labelWithoutBuddy()
{
    // The labels' QLabel buddy is a button too: only the button given to
    // the constructor may be clicked, and there is none.
    QWidget window;
    QPushButton *labelBuddy = new QPushButton(&window);
    QSignalSpy clicked(labelBuddy, &QAbstractButton::clicked);
    TKivLabel *alone = new TKivLabel(nullptr, &window);
    alone->setBuddy(labelBuddy);
    QVERIFY(alone->objectName().isEmpty());
    QTest::mouseClick(alone, Qt::LeftButton);

    // A buddy deleted before the label is no longer clicked.
    QPushButton *buddy = new QPushButton(&window);
    TKivLabel *label = new TKivLabel(buddy, QStringLiteral("text"), &window);
    label->setBuddy(labelBuddy);
    // The label still holds its reference to this button when it is clicked next, so the click
    // must cope with a target that is gone.
    delete buddy;
    QTest::mouseClick(label, Qt::LeftButton);

    QVERIFY(!labelBuddy->isDown());
    // The buddy's click is delayed, so a count of 0 taken right after the mouse events would prove
    // nothing.
    QTest::qWait(150);
    QCOMPARE(clicked.count(), 0);
}

// The pictures of the delegate, each of one distinct colour:
// background 100x100 blue, arrow red square top left, overlay yellow
// square bottom right.
static void writeDelegatePictures(const ResourceFolder &folder)
{
    QDir().mkpath(folder.path("images"));
    QImage back(100, 100, QImage::Format_ARGB32);
    back.fill(Qt::blue);
    back.save(folder.path("images/volumeback.png"));
    QImage arrow(100, 100, QImage::Format_ARGB32);
    arrow.fill(Qt::transparent);
    // The temporary painter is destroyed at the end of this statement, so the painting is finished
    // before the image is saved.
    QPainter(&arrow).fillRect(0, 0, 10, 10, Qt::red);
    arrow.save(folder.path("images/volumearrow.png"));
    QImage overlay(100, 100, QImage::Format_ARGB32);
    overlay.fill(Qt::transparent);
    // Covers pixels 90 to 99 both ways, clear of the arrow's 0 to 9, so neither square can hide
    // the other.
    QPainter(&overlay).fillRect(90, 90, 10, 10, Qt::yellow);
    overlay.save(folder.path("images/warn_overlay.png"));
}

// Tells whether at least one pixel has exactly this colour. A blended or smoothed edge does not
// count, so the pictures use flat areas; an image without pixels gives false.
static bool holds(const QImage &image, const QColor &color)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (QColor(image.pixel(x, y)) == color)
                return true;
        }
    }
    return false;
}

// Paints one item the way a view would and returns the result. The decoration is a green square,
// and the warning flag travels as the item's Qt::UserRole data.
static QImage paintItem(const TKivIconItemDelegate &delegate, bool selected, bool warning)
{
    QStandardItemModel model;
    QStandardItem *item = new QStandardItem;
    QPixmap icon(64, 64);
    icon.fill(Qt::green);
    // As system.iconForPath gives it: the same image when selected.
    QIcon decoration(icon);
    // Without a pixmap for the selected mode, QIcon lets the style derive one, usually tinted, and
    // a search for pure green could then fail.
    decoration.addPixmap(icon, QIcon::Selected);
    item->setData(decoration, Qt::DecorationRole);
    item->setData(warning, Qt::UserRole);
    model.appendRow(item);

    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 200, 200);
    option.state = QStyle::State_Enabled | QStyle::State_Active;
    if (selected)
        option.state |= QStyle::State_Selected;
    option.decorationSize = QSize(64, 64);
    option.decorationAlignment = Qt::AlignLeft | Qt::AlignTop;
    // Magenta is none of the colours searched for, so a highlight painted by the style cannot pass
    // for one of the pictures.
    option.palette.setColor(QPalette::Highlight, Qt::magenta);
    QImage image(200, 200, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    delegate.paint(&painter, option, model.index(0, 0));
    return image;
}

void tst_CustomWidgets::delegateDecoration_data()
{
    // The first two columns are the item's state, the other three tell which pictures must show up
    // in the result.
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("warning");
    QTest::addColumn<bool>("background");
    QTest::addColumn<bool>("arrow");
    QTest::addColumn<bool>("overlay");
    QTest::newRow("plain") << false << false << false << false << false;
    QTest::newRow("selected") << true << false << true << true << false;
    QTest::newRow("warning") << false << true << false << false << true;
    // The warning takes the arrow's place on a selected item, while the selection background
    // stays.
    QTest::newRow("selected with warning") << true << true << true << false << true;
}

void tst_CustomWidgets::delegateDecoration()
{
    QFETCH(bool, selected);
    QFETCH(bool, warning);
    QFETCH(bool, background);
    QFETCH(bool, arrow);
    QFETCH(bool, overlay);
    ResourceFolder folder;
    // Written before the delegate exists, so the pictures are found whether it loads them when
    // constructed or at the first paint.
    writeDelegatePictures(folder);
    TKivIconItemDelegate delegate;
    QVERIFY(!delegate.parent());
    const QImage image = paintItem(delegate, selected, warning);
    QVERIFY(holds(image, Qt::green));
    QCOMPARE(holds(image, Qt::blue), background);
    QCOMPARE(holds(image, Qt::red), arrow);
    QCOMPARE(holds(image, Qt::yellow), overlay);
}

void tst_CustomWidgets::delegateReadsPicturesOnce()
{
    ResourceFolder folder;
    writeDelegatePictures(folder);
    // Starts before the delegate is made, so that loading done in its constructor would be counted
    // as well.
    LogCapture log;
    TKivIconItemDelegate delegate;
    paintItem(delegate, true, false);
    const QImage second = paintItem(delegate, true, true);
    QVERIFY(holds(second, Qt::yellow));
    // Both paints show a selected item and need the background, so a single log entry means that
    // the second paint reused the loaded picture.
    QCOMPARE(log.matching("images/volumeback.png").count(), 1);
    QCOMPARE(log.matching("images/warn_overlay.png").count(), 1);
}

void tst_CustomWidgets::delegateIconCache()
{
    OpenDelegate delegate;
    // Drops what earlier tests left in the cache, which the whole process shares. The limit set
    // next is in kilobytes, so 1024 means 1 MB.
    QPixmapCache::clear();
    QPixmapCache::setCacheLimit(1024);
    // About 9 MB of pixels, far above that limit: the limit grows to fit.
    QPixmap large(1500, 1500);
    large.fill(Qt::cyan);
    const QPixmap first = delegate.selected(large, QPalette(), true);
    QCOMPARE(first.size(), large.size());
    QVERIFY(first.hasAlphaChannel());
    // 1500 * 1500 * 4 is 9000000 bytes, or 8789 KB in integer division, so the limit must have
    // grown from 1024 to at least that.
    QVERIFY(QPixmapCache::cacheLimit() >= 1500 * 1500 * 4 / 1024);
    const QPixmap again = delegate.selected(large, QPalette(), true);
    // Equal cache keys mean the very same pixmap data, so the second call took it from the cache
    // instead of converting again.
    QCOMPARE(again.cacheKey(), first.cacheKey());
    const QPixmap disabled = delegate.selected(large, QPalette(), false);
    // The enabled flag separates the entries: another key, although the pixel compared next is the
    // same.
    QVERIFY(disabled.cacheKey() != first.cacheKey());
    QCOMPARE(disabled.toImage().pixel(3, 3), first.toImage().pixel(3, 3));
}

void tst_CustomWidgets::delegateSizeHint()
{
    TKivIconItemDelegate delegate;
    QStandardItemModel model;
    model.appendRow(new QStandardItem(QStringLiteral("<b>Volume</b>")));
    model.appendRow(new QStandardItem(QStringLiteral("<b>Volume</b><br/>12 GB free<br/>20 GB total")));
    model.appendRow(new QStandardItem(QString()));
    QStyleOptionViewItem option;
    const int lineHeight = QFontMetrics(option.font).height();
    const QSize one = delegate.sizeHint(option, model.index(0, 0));
    const QSize three = delegate.sizeHint(option, model.index(1, 0));
    const QSize none = delegate.sizeHint(option, model.index(2, 0));
    // 128 pixels is the least height, kept even for the empty text, and text adds to it. With a
    // line height of 15, one line needs at least 143 pixels.
    QVERIFY2(one.height() >= 128 + lineHeight, qPrintable(QString::number(one.height())));
    // Two line breaks add two lines; the 2 pixels of slack allow for rounding between the rich
    // text layout and the font metrics.
    QVERIFY2(three.height() >= one.height() + 2 * lineHeight - 2, qPrintable(QString::number(three.height())));
    QVERIFY(none.height() >= 128);
}

void tst_CustomWidgets::shippedPictures_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("selection background") << "images/volumeback.png";
    QTest::newRow("selection arrow") << "images/volumearrow.png";
    QTest::newRow("warning overlay") << "images/warn_overlay.png";
}

void tst_CustomWidgets::shippedPictures()
{
    QFETCH(QString, name);
    // Registers the compiled-in pictures explicitly, as Qt requires when resources come from a
    // static library. Without registration their paths would not resolve.
    Q_INIT_RESOURCE(kivui);
    // The compiled-in root, as the main window's search path ends.
    const QPixmap picture = kivLoadPixmapResource(name, QStringList() << QStringLiteral("#/"));
    QCOMPARE(picture.size(), QSize(96, 96));
    QVERIFY(picture.hasAlphaChannel());
}

// The moc output is included below because the test class with Q_OBJECT is defined in this source
// file, not in a header.
QTEST_MAIN(tst_CustomWidgets)
#include "tst_customwidgets.moc"
