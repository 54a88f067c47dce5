#pragma once
// What an entry of a check-list box carries besides its text and check box:
// a group with its kind, or a user with the server it was listed from.
#include <QString>

class TItemState {
public:
    virtual ~TItemState() = default;
};

class TGroupObject : public TItemState {
public:
    explicit TGroupObject(bool local) : Local(local) {}
    bool Local;
};

class TUserObject : public TItemState {
public:
    explicit TUserObject(const QString& server) : Server(server) {}
    QString Server;
};
