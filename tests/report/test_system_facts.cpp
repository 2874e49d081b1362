// The system lines of the report from fixed inputs, and the modules of this
// very process.
#include "SystemFacts.h"
#include "TestPrint.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QRegularExpression>

TEST(SystemFacts, SystemLineFromUname)
{
    // Each kernel triple is given in the order the line prints it, followed by the version text.
    // Version is the release's first two numbers, with 0 filling in missing ones: "4" gives 4.0
    // and an empty release gives 0.0. Build shows the third number in hexadecimal, so 167 appears
    // as a7.
    const struct {
        TKernelFacts Kernel;
        QString Line;
    } cases[] = {
        {{"Linux", "6.1.0-13-amd64", "#1 SMP PREEMPT_DYNAMIC Debian 6.1.55-1 (2023-09-29)"},
         "System   : Linux 6.1.0-13-amd64, Version: 6.1, Build: 0, \"#1 SMP PREEMPT_DYNAMIC Debian 6.1.55-1 "
         "(2023-09-29)\""},
        {{"Linux", "5.15.167.4-microsoft-standard-WSL2", "#1 SMP"},
         "System   : Linux 5.15.167.4-microsoft-standard-WSL2, Version: 5.15, Build: a7, \"#1 SMP\""},
        {{"Linux", "4", "#7"}, "System   : Linux 4, Version: 4.0, Build: 0, \"#7\""},
        {{"", "", ""}, "System   :  , Version: 0.0, Build: 0, \"\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SystemLine(c.Kernel), c.Line);
}

TEST(SystemFacts, ProcessorLineTakesTheFirstProcessorAndMapsItsFlags)
{
    // Only the first processor block, up to its empty line, counts: the second block's vendor and
    // 3000 MHz are ignored. MHz is rounded, so 1799.507 gives 1800. Flags are printed in a fixed
    // order, not the order in the input: lm becomes "64 bits", nx becomes "DEP", pni becomes SSE3,
    // and unmapped flags such as fpu or avx are dropped. "fdiv_bug: yes" adds the bracketed note
    // right after the speed.
    const struct {
        const char* Name;
        QString CpuInfo;
        QString Line;
    } cases[] = {
        {"modern x86-64",
         "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Core(TM) i5-8250U CPU @ 1.60GHz\n"
         "cpu MHz\t\t: 1799.507\nflags\t\t: fpu vme mmx fxsr sse sse2 ht syscall nx lm pni ssse3 sse4_1 "
         "sse4_2 "
         "avx\n\nprocessor\t: 1\nvendor_id\t: OtherVendor\ncpu MHz\t\t: 3000.000\n",
         "Processor: GenuineIntel, Intel(R) Core(TM) i5-8250U CPU @ 1.60GHz, 1800 MHz MMX SSE SSE2 SSE3 "
         "SSSE3 "
         "SSE41 SSE42 64 bits DEP"},
        {"old AMD with 3DNow! and the FDIV flaw reported",
         "vendor_id\t: AuthenticAMD\nmodel name\t: AMD Athlon(tm)\ncpu MHz\t\t: 1200.4\nfdiv_bug\t: yes\n"
         "flags\t\t: 3dnow mmxext mmx 3dnowext sse sse4a\n",
         "Processor: AuthenticAMD, AMD Athlon(tm), 1200 MHz [FDIV Bug] MMXex MMX SSE SSE4A 3DNow!ex 3DNow!"},
        {"no facts", "", "Processor: , , 0 MHz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ProcessorLine(c.CpuInfo), c.Line);
    }
}

TEST(SystemFacts, MemoryAndDisplayLines)
{
    // Bytes are shown as whole MiB, rounded down, so 3 GiB plus 1023 bytes still reads 3072.
    EXPECT_EQ(MemoryLine(8ull * 1024 * 1024 * 1024, 3ull * 1024 * 1024 * 1024 + 1023),
              "Memory: 8192; free 3072");
    EXPECT_EQ(DisplayLine({1920, 1080, 32}), "Display  : 1920x1080 pixels, 32 bpp");
    // The live reading depends on the machine, so only its prefix is checked.
    EXPECT_TRUE(ReadMemoryLine().startsWith("Memory: "));
}

TEST(SystemFacts, MappedModulesOncePerFileAtTheLowestAddress)
{
    // Pseudo-mappings such as [heap] and [vdso], anonymous mappings and "(deleted)" files yield no
    // module. A path with a space is kept whole, and a file mapped twice keeps its lowest start.
    const QString maps = "7f0000003000-7f0000004000 r-xp 00001000 08:01 11 /usr/lib/libb.so.2.1\n"
                         "55aa00400000-55aa00401000 r--p 00000000 08:01 10 /opt/my program/pictova\n"
                         "7f0000002000-7f0000003000 r--p 00000000 08:01 11 /usr/lib/libb.so.2.1\n"
                         "55aa00600000-55aa00700000 rw-p 00000000 00:00 0 [heap]\n"
                         "7f0000009000-7f000000a000 rw-p 00000000 00:00 0 \n"
                         "7f0000010000-7f0000011000 r--p 00000000 08:01 12 /tmp/gone.so (deleted)\n"
                         "7ffd00000000-7ffd00001000 r-xp 00000000 00:00 0 [vdso]\n";
    const QList<TMappedModule> modules = MappedModules(maps);
    ASSERT_EQ(modules.size(), 2);
    // The modules come out sorted by base, even though libb comes first in the input, and its base
    // is 7f0000002000, the lower of its two starts.
    EXPECT_EQ(modules[0].Base, 0x55aa00400000u);
    EXPECT_EQ(modules[0].Path, "/opt/my program/pictova");
    EXPECT_EQ(modules[1].Base, 0x7f0000002000u);
    EXPECT_EQ(modules[1].Path, "/usr/lib/libb.so.2.1");

    // The given version text goes only under the module whose path matches; every other module
    // gets the no-info line. Bases are lower-case hex with at least 8 digits, so 0x1000 shows as
    // 00001000. An empty list gives no lines at all, not even the header.
    EXPECT_EQ(ModuleLines(modules, "/opt/my program/pictova", "1.0.0.0 - 1.0.0"),
              QStringList({"List of loaded modules:", "[55aa00400000] /opt/my program/pictova",
                           "           1.0.0.0 - 1.0.0", "[7f0000002000] /usr/lib/libb.so.2.1",
                           "           (no module version info)"}));
    EXPECT_EQ(
        ModuleLines({{0x1000, "/a.so"}}, "", ""),
        QStringList({"List of loaded modules:", "[00001000] /a.so", "           (no module version info)"}));
    EXPECT_TRUE(ModuleLines({}, "", "").isEmpty());
}

TEST(SystemFacts, ThisProcessListsQtCoreWithItsVersion)
{
    // Reads this process's own mappings. The program path matches no module, so Qt core's version
    // line must come from the library itself: the Qt version, then its file name, indented 11
    // spaces.
    const QStringList lines = LoadedModuleLines("/nowhere", "");
    ASSERT_FALSE(lines.isEmpty());
    const qsizetype core = lines.indexOf(QRegularExpression("^\\[[0-9a-f]{8,}\\] /.*/libQt6Core\\.so\\..*"));
    ASSERT_GE(core, 0) << lines.join('\n').toStdString();
    const QString version = lines[core + 1];
    EXPECT_TRUE(version.startsWith(QString(11, ' ') + QT_VERSION_STR " - libQt6Core.so.6"))
        << version.toStdString();
}
