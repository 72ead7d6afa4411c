/*
 * Builds pieces that several windows share: an OK/Cancel button row, a status bar holding one
 * label, a list's add/edit/remove actions with their pop-up menu, and icons painted in code. Each
 * function creates its widgets or actions with the given owner as parent and returns them, and the
 * caller places them.
 */
#include "FormParts.h"

#include "DbListView.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStatusBar>

namespace FormParts {

// Both buttons get owner as parent, but the layout has none until the caller adds it to a layout.
// ok and cancel must point to writable pointers.
QHBoxLayout *okCancelRow(QWidget *owner, const QString &okText, const QString &cancelText, QPushButton **ok,
                         QPushButton **cancel)
{
    *ok = new QPushButton(okText, owner);
    (*ok)->setObjectName(QStringLiteral("OkButton"));
    (*ok)->setDefault(true);
    *cancel = new QPushButton(cancelText, owner);
    (*cancel)->setObjectName(QStringLiteral("CancelButton"));
    (*cancel)->setAutoDefault(false);
    auto *row = new QHBoxLayout;
    // The stretch comes before the buttons, so it takes the free space and pushes them right.
    row->addStretch(1);
    row->addWidget(*ok);
    row->addWidget(*cancel);
    return row;
}

QStatusBar *statusBar(QWidget *owner, const QString &objectName, const QString &text)
{
    auto *bar = new QStatusBar(owner);
    bar->setObjectName(objectName);
    bar->setSizeGripEnabled(false);
    auto *label = new QLabel(text, bar);
    label->setTextFormat(Qt::PlainText);
    // Stretch factor 1 lets the label take the bar's whole width.
    bar->addWidget(label, 1);
    return bar;
}

ListMenu listMenu(QWidget *owner, DbListView *list, const QString &removeObjectName)
{
    // With WidgetShortcut the key works only while a widget that holds the action has focus; here
    // that is the list, through addActions below. Edit gets an empty sequence, so it has no key.
    const auto item = [owner](const QString &name, const QString &text, QKeySequence key) {
        auto *a = new QAction(text, owner);
        a->setObjectName(name);
        a->setShortcut(key);
        a->setShortcutContext(Qt::WidgetShortcut);
        return a;
    };
    ListMenu m;
    m.add = item(QStringLiteral("AddMenu"), QStringLiteral("Добавить"), QKeySequence(Qt::Key_Insert));
    m.edit = item(QStringLiteral("EditMenu"), QStringLiteral("Изменить"), QKeySequence());
    m.remove = item(removeObjectName, QStringLiteral("Удалить"), QKeySequence(Qt::Key_Delete));
    m.menu = new QMenu(owner);
    m.menu->setObjectName(QStringLiteral("PopupMenu"));
    m.menu->addActions({m.add, m.edit, m.remove});
    list->addActions({m.add, m.edit, m.remove});
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(list, &QWidget::customContextMenuRequested, m.menu,
                     [list, menu = m.menu](const QPoint &at) { menu->popup(list->viewport()->mapToGlobal(at)); });
    return m;
}

QIcon drawnIcon(const std::function<void(QPainter &)> &paint)
{
    QIcon icon;
    for (int size : {16, 24, 32}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        {
            QPainter p(&pm);
            p.setRenderHint(QPainter::Antialiasing);
            // Scaling by size/16 lets paint always draw on a 16-unit square: at 24 pixels one unit
            // is 1.5 pixels.
            p.scale(size / 16.0, size / 16.0);
            // The painter's block ends before addPixmap, so painting is finished when the pixmap
            // is added.
            paint(p);
        }
        icon.addPixmap(pm);
    }
    return icon;
}

} // namespace FormParts
