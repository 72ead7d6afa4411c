#pragma once
#include <QIcon>

// Small pictures of the directories' tool bars, drawn in code so that the
// program needs no picture files.
namespace DirectoryIcons {
enum Kind { Add, Edit, Copy, Delete, DeleteAll, Fill, Update };
QIcon icon(Kind kind);
}
