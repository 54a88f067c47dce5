// The shell scripts a new machine and every test run go through: the
// throwaway PostgreSQL cluster never touches what a planted link names, and
// the install step brings what the build and the windows need.
#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {
struct ScriptRun {
    int rc = -1;
    QString out;
};

ScriptRun script(const QString& name, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start("bash", QStringList{TestEnv::sourceDir() + "/scripts/" + name} + args);
    ScriptRun r;
    if (!p.waitForFinished(120000)) return r;
    r.rc = p.exitCode();
    r.out = QString::fromUtf8(p.readAll());
    return r;
}
}  // namespace

TEST(PgClusterScript, RefusesALinkedFolderAndPathsTheServerWouldMisread)
{
    QTemporaryDir work(TestEnv::workDir() + "/pg-XXXXXX");
    const QString target = work.path() + "/root-only";
    QDir().mkpath(target);
    QFile keep(target + "/keep");
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.write("mine\n");
    keep.close();
    const QString link = work.path() + "/cluster";
    ASSERT_TRUE(QFile::link(target, link));

    ScriptRun r = script("pg-cluster.sh", {"start", link});
    EXPECT_EQ(r.rc, 1) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("is a link; refusing it")) << r.out.toStdString();
    EXPECT_EQ(QFileInfo(target).ownerId(), ::geteuid());
    EXPECT_EQ(QDir(target).entryList(QDir::Files), QStringList{"keep"});

    r = script("pg-cluster.sh", {"start", work.path() + "/x' -c listen_addresses='*"});
    EXPECT_EQ(r.rc, 2) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("must be a plain path")) << r.out.toStdString();
}

TEST(TestEnvScript, TheClusterLivesInAFolderMadeForIt)
{
    QFile f(qEnvironmentVariable("QRS_TESTENV") + "/pg-dir");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString dir = QString::fromUtf8(f.readAll()).trimmed();
    // A mktemp name, not one derived from the build folder that anyone could guess.
    EXPECT_TRUE(QRegularExpression("^/tmp/qrs-pg\\.[A-Za-z0-9]{10}$").match(dir).hasMatch()) << dir.toStdString();
    EXPECT_FALSE(QFileInfo(dir).isSymLink());
}

TEST(InstallScript, ListsWhatANewMachineNeedsAndArialHasItsMetricTwin)
{
    const ScriptRun r = script("install-deps.sh", {"--print"});
    ASSERT_EQ(r.rc, 0);
    const QStringList pkgs = r.out.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
    for (const char* p : {"libqt6opengl6-dev", "fonts-liberation2", "qt6-charts-dev"})
        EXPECT_TRUE(pkgs.contains(p)) << p << " in: " << r.out.toStdString();
    // The windows ask for Arial: the face given in its place has the same metrics.
    QFont arial("Arial", 10);
    EXPECT_EQ(QFontInfo(arial).family(), "Liberation Sans");
}
