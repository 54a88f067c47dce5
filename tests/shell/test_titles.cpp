// Captions as the window system shows them: the console runs its windows on a
// private X server and the titles are read back from the server, so nothing
// the toolkit adds to a caption goes unnoticed.
#include "TestEnv.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace {
// A private X server on a display number it picks itself.
class XServer {
public:
    XServer()
    {
        m_proc.setProgram(QStringLiteral("Xvfb"));
        m_proc.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                             QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                             QStringLiteral("1024x768x24")});
        m_proc.start();
        QByteArray out;
        while (!out.contains('\n') && m_proc.waitForReadyRead(20000)) out += m_proc.readAllStandardOutput();
        if (out.contains('\n')) m_display = QStringLiteral(":") + QString::fromLatin1(out.trimmed());
    }
    ~XServer()
    {
        m_proc.terminate();
        if (!m_proc.waitForFinished(5000)) m_proc.kill();
        m_proc.waitForFinished(5000);
    }
    QString display() const { return m_display; }
    QString errors() { return QString::fromLocal8Bit(m_proc.readAllStandardError()); }

private:
    QProcess m_proc;
    QString m_display;
};
}  // namespace

TEST(Captions, TheWindowSystemShowsExactlyTheCaption)
{
    XServer x;
    ASSERT_FALSE(x.display().isEmpty()) << x.errors().toStdString();
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), x.display());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    probe.setProcessEnvironment(env);
    probe.start(TestEnv::binDir() + QStringLiteral("/shell_title_probe"), {});
    ASSERT_TRUE(probe.waitForFinished(60000));
    const QString out = QString::fromUtf8(probe.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(probe.readAllStandardError());
    ASSERT_EQ(probe.exitCode(), 0) << (out + err).toStdString();
    EXPECT_EQ(out.split(QLatin1Char('\n'), Qt::SkipEmptyParts),
              (QStringList{QStringLiteral("main=Quillmarsh RADIUS Server Managment"), QStringLiteral("box=Service Error")}))
        << err.toStdString();
}
