// A build on disk killed by SIGKILL, on Linux (a forked builder).

#include "demo_fixture.h"

#include <QDir>
#include <QThread>

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

using namespace r20;
using namespace r20::plantdb;
using namespace r20::test;

namespace {

// A build on disk killed with SIGKILL cannot clean up: its hidden partial
// plant and its lock stay beside the target, until the next build of that
// plant, in memory or on disk, removes them and builds it whole.
TEST_F(DemoPlant, KilledBuildOnDiskIsClearedByTheNextBuild)
{
    const PlantAccess access{kUser, kPassword, kRolePassword, HashCost::Minimal, std::nullopt};
    for (const PlantBuild next : {PlantBuild::InMemory, PlantBuild::OnDisk}) {
        SCOPED_TRACE(next == PlantBuild::InMemory ? "next build in memory" : "next build on disk");
        QTemporaryDir other;
        const QString built = other.filePath(QStringLiteral("disco.db"));
        auto hidden = [&] { return QDir(other.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot); };
        const pid_t child = ::fork();
        if (child == 0) {
            try {
                createDemoPlantFile(built, access, {7, 4, kLastDay}, PlantBuild::OnDisk);
            } catch (...) {
            }
            ::_exit(0);
        }
        for (int i = 0; i < 600 && hidden().filter(QStringLiteral(".parcial-")).isEmpty(); ++i)
            QThread::msleep(20);
        QThread::msleep(200); // well into filling the plant
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the build ended before it was killed";
        const QStringList left = hidden();
        EXPECT_FALSE(left.contains(QStringLiteral("disco.db")));
        EXPECT_EQ(left.filter(QStringLiteral(".disco.db.parcial-")).size(), 1) << left.join(QLatin1Char(' ')).toStdString();

        EXPECT_EQ(createDemoPlantFile(built, access, {7, 1, kLastDay}, next), counts);
        EXPECT_EQ(hidden(), QStringList{QStringLiteral("disco.db")});
    }
}

} // namespace
