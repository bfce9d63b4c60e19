// The yardstick of a click on the components page: a bare QTreeWidget
// with the page's rows (groups of 100 components, each row a check box,
// every group expanded, one line per row) as the only widget of a window of
// the installer's size, and nothing connected to it. Once shown, it
// prints where the first component's check box is in the window ("X Y")
// and runs until it is killed.
//
//   baretree COMPONENTS WIDTH HEIGHT
#include <QApplication>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 4)
        return 2;
    const int count = atoi(argv[1]);
    QTreeWidget tree;
    tree.setHeaderHidden(true);
    tree.setUniformRowHeights(true);
    tree.setFrameShape(QFrame::NoFrame);
    QTreeWidgetItem *group = nullptr;
    for (int i = 1; i <= count; ++i) {
        if ((i - 1) % 100 == 0) {
            group = new QTreeWidgetItem(QStringList(QStringLiteral("Group %1").arg((i - 1) / 100 + 1)));
            tree.addTopLevelItem(group);
            group->setExpanded(true);
        }
        auto *row = new QTreeWidgetItem(group, QStringList(QStringLiteral("Component %1").arg(i)));
        row->setCheckState(0, Qt::Checked);
    }
    tree.resize(atoi(argv[2]), atoi(argv[3]));
    tree.show();
    QTimer::singleShot(0, [&tree]() {
        QTreeWidgetItem *row = tree.topLevelItem(0)->child(0);
        QStyleOptionViewItem option;
        option.initFrom(tree.viewport());
        option.rect = tree.visualItemRect(row);
        option.features |= QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
        option.text = row->text(0);
        const QRect box = tree.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &tree);
        const QPoint at = tree.viewport()->mapTo(&tree, box.center());
        std::printf("%d %d\n", at.x(), at.y());
        std::fflush(stdout);
    });
    return app.exec();
}
