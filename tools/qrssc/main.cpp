// qrssc: service control from the command line (see ScTool::usage()).
#include "ScTool.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    ScTool tool(out, err);
    return tool.run(app.arguments().mid(1));
}
