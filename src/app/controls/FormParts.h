// Pieces that several windows build the same way.
#pragma once

#include <QIcon>
#include <QString>

#include <functional>

class QAction;
class QHBoxLayout;
class QMenu;
class QPainter;
class QPushButton;
class QStatusBar;
class QWidget;
class DbListView;

namespace FormParts {

// A row pushed to the right: the default button "OkButton", then "CancelButton",
// which Enter never presses.
QHBoxLayout *okCancelRow(QWidget *owner, const QString &okText, const QString &cancelText, QPushButton **ok,
                         QPushButton **cancel);

// A status bar without a size grip showing one plain text.
QStatusBar *statusBar(QWidget *owner, const QString &objectName, const QString &text);

// The list's pop-up menu "Добавить" (Ins), "Изменить", "Удалить" (Del); the keys
// work while the list has the focus.
struct ListMenu {
    QAction *add, *edit, *remove;
    QMenu *menu;
};
ListMenu listMenu(QWidget *owner, DbListView *list, const QString &removeObjectName);

// A picture drawn in code on a 16-unit square, at 16, 24 and 32 pixels,
// so that the program needs no picture files.
QIcon drawnIcon(const std::function<void(QPainter &)> &paint);

} // namespace FormParts
