// authsvc: the RADIUS Authentication service program.
#include "RadiusServer.h"
#include "RadiusServiceProgram.h"

#include <QCoreApplication>

// Same start as the accounting service, with the authentication factory and contract; the
// arguments after the program name go to run.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    RadiusServiceWorker::setDatagramServiceFactory(RadiusServer::factory());
    return RadiusServiceProgram(ServiceContract::Authentication).run(app.arguments().mid(1));
}
