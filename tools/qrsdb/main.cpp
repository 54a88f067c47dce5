/*
 * Hands the arguments after the program name to QrsDbCommand and exits with its status.
 */
#include "QrsDbCommand.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout), err(stderr);
    return QrsDbCommand(out, err).run(app.arguments().mid(1));
}
