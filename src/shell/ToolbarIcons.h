#pragma once
// The pictures of the main window's speed buttons, drawn by the console so
// they look the same under every style and icon theme.
#include <QIcon>

class ToolbarIcons {
public:
    enum Kind { Import, Exit, Log, Users, Attributes, Block, Message, Help };
    static QIcon icon(Kind kind);
};
