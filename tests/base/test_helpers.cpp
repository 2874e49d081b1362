// Path, format, file and number helpers; colours and the gradient.
#include "AppVersion.h"
#include "Colors.h"
#include "TextAndFileHelpers.h"

#include "TestPrint.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <sys/time.h>
#include <unistd.h>
#include <utime.h>

// ExtractFilePath ends the folder part at a backslash, slash or colon, while ExtractFileName
// splits at slash or backslash only, so for "C:b.gif" the two results overlap and do not rebuild
// the path.
TEST(PathHelpers, SplitAtEachDelimiter)
{
    struct Case {
        const char* Path;
        const char* Name;
        const char* Dir;
    };
    const Case cases[] = {
        {"C:\\a\\b.gif", "b.gif", "C:\\a\\"},
        {"C:/a/b.gif", "b.gif", "C:/a/"},
        {"/home/u/Gallery/ANIMATION_0.GIF", "ANIMATION_0.GIF", "/home/u/Gallery/"},
        {"b.gif", "b.gif", ""},
        {"C:b.gif", "C:b.gif", "C:"},  // ":" ends the folder part only
        {"a/b.gif", "b.gif", "a/"},    // "/" counts for both here
        {"/dir/", "", "/dir/"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExtractFileName(c.Path), QString(c.Name)) << c.Path;
        EXPECT_EQ(ExtractFilePath(c.Path), QString(c.Dir)) << c.Path;
    }
}

// Only a dot after the last delimiter starts the extension: "x.y" as a folder name is left alone,
// "archive.tar.gz" loses just ".gz", and an empty extension strips the old one.
TEST(PathHelpers, ChangeFileExt)
{
    struct Case {
        const char* Name;
        const char* Ext;
        const char* Result;
    };
    const Case cases[] = {
        {"C:\\x.y\\name", ".ini", "C:\\x.y\\name.ini"},
        {"/opt/x.y/pictova", ".ini", "/opt/x.y/pictova.ini"},
        {"prog.exe", ".ini", "prog.ini"},
        {"Lang.ini", "", "Lang"},
        {"archive.tar.gz", ".zip", "archive.tar.zip"},
        {"C:name.gif", "", "C:name"},
        {"dir.d:file", ".ini", "dir.d:file.ini"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChangeFileExt(c.Name, c.Ext), QString(c.Result)) << c.Name;
    // LastDelimiter counts from one and returns 0 for no match: the slash at index 1 gives 2, and
    // a NUL used as the delimiter set matches nothing, so the next line expects 0.
    EXPECT_EQ(LastDelimiter("/", QString("a/b") + QChar(0) + "c"), 2);
    EXPECT_EQ(LastDelimiter(QString(QChar(0)), QString("ab") + QChar(0)), 0);
}

// Placeholders take printf-style width, "-" and precision: "%.3d" of 7 pads to "007", "%x" of 255
// gives uppercase "FF", "%.2s" cuts "xyz" to "xy", and arguments left over are ignored.
TEST(FormatW, Placeholders)
{
    EXPECT_EQ(Format("ANIMATION_%d.GIF", {7}), "ANIMATION_7.GIF");
    EXPECT_EQ(Format("Recording time %s second, %d frame captured.", {"1.50", 3}),
              "Recording time 1.50 second, 3 frame captured.");
    EXPECT_EQ(Format("File copying \"%s\" to \"%s\" error!", {u"/a/é.gif", "/media/x"}),
              QString::fromUtf8("File copying \"/a/é.gif\" to \"/media/x\" error!"));
    EXPECT_EQ(Format("100%% of %d", {-5}), "100% of -5");
    EXPECT_EQ(Format("[%5d][%-4s][%.3d][%x][%.2s]", {42, "ab", 7, 255, "xyz"}), "[   42][ab  ][007][FF][xy]");
    EXPECT_EQ(Format("no placeholders", {1, "extra"}), "no placeholders");
}

// A wrong argument type, too few arguments, an unknown conversion or a lone "%" at the end each
// throw EConvertError, unlike the surplus arguments accepted above.
TEST(FormatW, MismatchesAreErrors)
{
    struct Case {
        const char* Fmt;
        std::initializer_list<TFormatArg> Args;
    };
    const Case cases[] = {
        {"%d", {"text"}}, {"%s", {3}}, {"%s and %s", {"one"}}, {"%q", {1}}, {"ends with %", {}},
    };
    for (const Case& c : cases)
        EXPECT_THROW(Format(c.Fmt, c.Args), EConvertError) << c.Fmt;
}

TEST(FileHelpers, ExistsOnlyForFiles)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("ANIMATION_0.GIF");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // A fixed local time: 2024-03-05 14:31:10.
    struct tm t {};
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 2 mean 2024 and March; tm_isdst of -1
    // lets mktime work out daylight saving.
    t.tm_year = 124;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 14;
    t.tm_min = 31;
    t.tm_sec = 10;
    t.tm_isdst = -1;
    const time_t when = mktime(&t);
    struct utimbuf times {
        when, when
    };
    ASSERT_EQ(utime(QFile::encodeName(file).constData(), &times), 0);
    // The date word is (44 << 9 | 3 << 5 | 5) = 22629 and the time word (14 << 11 | 31 << 5 | 5) =
    // 29669, with seconds stored in two-second units, so 10 s becomes 5.
    const int32_t expected = int32_t(((2024 - 1980) << 9 | 3 << 5 | 5) << 16 | (14 << 11 | 31 << 5 | 5));
    EXPECT_EQ(FileAge(file), expected);
    EXPECT_TRUE(FileExists(file));

    // A folder has no age and does not count as a file; a trailing slash, a wildcard and an empty
    // name do not count either.
    EXPECT_EQ(FileAge(dir.path()), -1);
    EXPECT_FALSE(FileExists(dir.path()));
    EXPECT_FALSE(FileExists(dir.path() + "/"));
    EXPECT_FALSE(FileExists(dir.filePath("nothing")));
    EXPECT_FALSE(FileExists(dir.filePath("ANIMATION_*.GIF")));  // no wildcards
    EXPECT_FALSE(FileExists(""));

    // A file too old for the packed time still exists: its name is taken.
    struct utimbuf old {
        0, 0
    };
    ASSERT_EQ(utime(QFile::encodeName(file).constData(), &old), 0);
    // Time 0 falls before 1980, which the packed form cannot hold, so FileAge gives -1 while
    // FileExists still reports the file.
    EXPECT_EQ(FileAge(file), -1);
    EXPECT_TRUE(FileExists(file));

    // So does a link whose target is gone.
    const QString link = dir.filePath("ANIMATION_1.GIF");
    ASSERT_EQ(symlink("/nonexistent/target", QFile::encodeName(link).constData()), 0);
    EXPECT_TRUE(FileExists(link));
}

TEST(ProgramHelpers, ExecutablePathAndArguments)
{
    // ParamStr(0) is the running test binary's path, AppDir is its folder with a trailing slash,
    // and an index past the arguments gives an empty string.
    const QString exe = ParamStr(0);
    EXPECT_EQ(ExtractFileName(exe), "base_tests");
    EXPECT_EQ(AppDir(), ExtractFilePath(exe));
    EXPECT_TRUE(AppDir().endsWith('/'));
    EXPECT_EQ(ParamStr(1000), "");
    SetExeFileName("/opt/pictova/pictova");
    EXPECT_EQ(AppDir(), "/opt/pictova/");
    // An empty name drops the override, so later tests see the real executable path again.
    SetExeFileName({});
    EXPECT_EQ(ParamStr(0), exe);
}

TEST(Numbers, FloatTextWithEachSeparator)
{
    struct Case {
        QChar Sep;
        double Value;
        const char* Text;
    };
    // FloatToStr writes at most 15 significant digits and switches to an uppercase E without a
    // plus sign for very large or small values; each text must also parse back within a relative
    // 1e-14.
    const Case cases[] = {
        {'.', 5, "5"},
        {'.', 7.5, "7.5"},
        {',', 7.5, "7,5"},
        {'.', -0.25, "-0.25"},
        {'.', 1.0 / 3, "0.333333333333333"},
        {'.', 1e20, "1E20"},
        {'.', 1.5e-7, "1.5E-7"},
    };
    for (const Case& c : cases) {
        SetDecimalSeparator(c.Sep);
        EXPECT_EQ(FloatToStr(c.Value), QString(c.Text));
        double back = 0;
        ASSERT_TRUE(TryStrToFloat(c.Text, &back)) << c.Text;
        EXPECT_NEAR(back, c.Value, std::abs(c.Value) * 1e-14);
    }
    SetDecimalSeparator(',');
    double v = 0;
    EXPECT_FALSE(TryStrToFloat("7.5", &v));  // the other separator is not a number here
    SetDecimalSeparator('.');
    // Besides a wrong separator, parsing refuses empty or blank text, trailing letters, nan, inf,
    // overflow and a doubled sign, though surrounding spaces are allowed.
    for (const char* bad : {"", " ", "abc", "7,5", "5fps", "nan", "inf", "1e999", "--1"})
        EXPECT_FALSE(TryStrToFloat(bad, &v)) << bad;
    EXPECT_TRUE(TryStrToFloat(" 12.5 ", &v));
    EXPECT_EQ(v, 12.5);
    EXPECT_THROW(StrToFloat("x"), EConvertError);
    // Resetting the separator keeps the comma or dot chosen here from carrying into later tests.
    SetDecimalSeparator(QChar());
}

TEST(Numbers, IntegerText)
{
    struct Case {
        const char* Text;
        bool Ok;
        int Value;
    };
    const Case cases[] = {
        {"128", true, 128},
        {"-5", true, -5},
        {"+7", true, 7},
        {" 3 ", true, 3},
        {"0x10", true, 16},
        {"0XfF", true, 255},
        {"$1A", true, 26},
        {"0xFFFFFFFF", true, -1},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 0},
        {"0x", false, 0},
        {"yes", false, 0},
        {"1.5", false, 0},
        {"", false, 0},
        {"12a", false, 0},
        {"0x123456789", false, 0},
    };
    for (const Case& c : cases) {
        int v = 0;
        EXPECT_EQ(TryStrToInt(c.Text, &v), c.Ok) << c.Text;
        // The value is checked only on success; what a failed parse leaves in v is not part of the
        // rule.
        if (c.Ok) {
            EXPECT_EQ(v, c.Value) << c.Text;
        }
    }
    EXPECT_THROW(StrToInt("12a"), EConvertError);
}

TEST(Version, FourNumbers)
{
    struct Case {
        const char* In;
        const char* Out;
    };
    const Case cases[] = {
        {"0.8.2.156", "0.8.2.156"}, {"1.0.0", "1.0.0.0"},     {"2", "2.0.0.0"}, {"", "0.0.0.0"},
        {"1.x", "0.0.0.0"},         {"1.2.3.4.5", "0.0.0.0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatAppVer(c.In), QString(c.Out)) << c.In;
}

TEST(Colours, Blend)
{
    struct Case {
        int Step;
        TColor Expected;
    };
    // Colours hold red in the low byte, green in the next and blue above; step 0 gives the first
    // colour and step 63 the second.
    const Case cases[] = {
        {0, kGradientDark},
        {63, kGradientLight},
        {31, TColor(179) | TColor(217) << 8 | TColor(243) << 16},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BlendRGB(kGradientDark, kGradientLight, c.Step), c.Expected) << c.Step;
    // Falling channels truncate toward zero as well: 200 + (-101 * 1) / 63 = 199.
    EXPECT_EQ(BlendRGB(200, 99, 1), TColor(199));
    // Only the three colour bytes are blended, so a set top byte in the first colour does not
    // reach the result.
    EXPECT_EQ(BlendRGB(0xFF000000u | 0x123456, 0x00123456, 10) >> 24, 0u);
}
