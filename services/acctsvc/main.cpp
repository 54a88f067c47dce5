// acctsvc: the RADIUS Accounting service program.
#include "RadiusServer.h"
#include "RadiusServiceProgram.h"

#include <QCoreApplication>

// The datagram service factory is set before the program runs; mid(1) drops the program's own name
// from the arguments.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    RadiusServiceWorker::setDatagramServiceFactory(RadiusServer::accountingFactory());
    return RadiusServiceProgram(ServiceContract::Accounting).run(app.arguments().mid(1));
}
