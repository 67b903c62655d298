#include "FaultKinds.h"
#include "FileDisplay.h"
#include "FtpAddress.h"
#include "MaterialClock.h"
#include "ProgramFolder.h"
#include "TextField.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace quarvik {
namespace {

TEST(TextField, TruncatesToFieldWidthOnCharacterBoundary)
{
    char field[8];
    EXPECT_EQ(CopyField(field, "abc"), 3u);
    EXPECT_STREQ(field, "abc");
    EXPECT_EQ(CopyField(field, "abcdefghij"), 7u);
    EXPECT_STREQ(field, "abcdefg");
    // "黑场黑" is 9 bytes; 7 would split the third character, so only two fit.
    EXPECT_EQ(CopyField(field, "黑场黑"), 6u);
    EXPECT_STREQ(field, "黑场");
    EXPECT_EQ(CopyText(field, 0, "x"), 0u);
}

TEST(FaultKinds, CounterColumnsFollowTheFaultTable)
{
    EXPECT_STREQ(FaultCounterColumn(kFaultColourBars), "nCBCount");
    EXPECT_STREQ(FaultCounterColumn(kFaultColourField), "nCFCount");
    EXPECT_STREQ(FaultCounterColumn(kFaultTooHighRight), "nAH2Count");
    EXPECT_STREQ(FaultCounterColumn(kFaultVideoLost), "nNVCount");
    EXPECT_EQ(FaultCounterColumn(7), nullptr);
    EXPECT_EQ(FaultCounterColumn(kNoFault), nullptr);
    EXPECT_STREQ(FaultDetailName(kFaultSilenceLeft), "静音(左)");
    EXPECT_STREQ(FaultCounterColumn(kFaultSilenceOther), "nNA3Count");
    EXPECT_STREQ(FaultDetailName(kFaultTooLowOther), "低音(其他)");
    EXPECT_STREQ(FaultDetailName(25), "UN");
    EXPECT_TRUE(IsPictureFault(7));
    EXPECT_TRUE(IsPictureFault(15));
    EXPECT_FALSE(IsPictureFault(16));
    // The kinds of our own count in FaultCounts, not in a Results column.
    EXPECT_EQ(FaultCounterColumn(kFaultGamutLevel), nullptr);
    EXPECT_TRUE(CountsInFaultCounts(kFaultFlash));
    EXPECT_FALSE(CountsInFaultCounts(kFaultBlack));
    EXPECT_FALSE(CountsInFaultCounts(13));
}

TEST(FaultKinds, SoundEventsNameTheirChannel)
{
    EXPECT_EQ(FaultEventName(kFaultSilenceLeft, "音轨1 左"), "静音(左)");
    EXPECT_EQ(FaultEventName(kFaultSilenceOther, "音轨3"), "静音 音轨3");
    EXPECT_EQ(FaultEventName(kFaultTooHighOther, "音轨1 声道3 (C)"), "高音 音轨1 声道3 (C)");
    EXPECT_EQ(FaultEventName(kFaultTooLowOther, ""), "低音(其他)");
    EXPECT_EQ(FaultEventName(kFaultBlack, "x"), "黑场");
    EXPECT_EQ(KnownSoundChannel(kFaultTooLowRight).nChannel, 2);
    EXPECT_EQ(KnownSoundChannel(kFaultSilenceOther).nTrack, 0);
    EXPECT_EQ(SoundGroupOf(kFaultTooHighRight), kFaultSilenceRight);
}

TEST(FaultKinds, EveryCountColumnHasACounterAndTitles)
{
    for (size_t c = 0; c < kCountColumnKinds.size(); ++c) {
        const FaultKind* kind = FindFaultKind(kCountColumnKinds[c]);
        ASSERT_NE(kind, nullptr) << c;
        EXPECT_TRUE(kind->counterColumn || CountsInFaultCounts(kind->code)) << c;
        EXPECT_NE(kind->listTitle, nullptr) << c;
        EXPECT_GT(kind->listWidth, 0) << c;
        EXPECT_NE(kind->exportTitle, nullptr) << c;
        EXPECT_EQ(CountColumnOfKind(kind->code), static_cast<int>(c));
    }
    EXPECT_EQ(CountColumnOfKind(kFaultVideoLost), 11);  // after the ten columns the list always had
    EXPECT_EQ(CountColumnOfKind(kFaultSilenceOther), 12);  // then the other channels
    EXPECT_EQ(CountColumnOfKind(kFaultFlash), 15);         // then the kinds counted in FaultCounts
    EXPECT_EQ(CountColumnOfKind(kFaultDecodeError), 20);
    EXPECT_EQ(CountColumnOfKind(kFaultFlashWarning), 21);  // a warning kind counts too
    EXPECT_EQ(CountColumnOfKind(13), -1);
}

TEST(FaultKinds, TimeCodeCountsTwentyFiveFramesPerSecond)
{
    EXPECT_EQ(CheckFrameTimeCode(0), "00:00:00.00");
    EXPECT_EQ(CheckFrameTimeCode(24), "00:00:00.24");
    EXPECT_EQ(CheckFrameTimeCode(25), "00:00:01.00");
    EXPECT_EQ(CheckFrameTimeCode(25 * 3661 + 7), "01:01:01.07");
}

TEST(FileDisplay, FtpAddressesLoseUserPasswordAndPort)
{
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"ftp://user:secret@10.0.0.5:2121/news/a.ts", "ftp://10.0.0.5/news/a.ts"},
        {"FTP://host/a b.mxf", "ftp://host/a b.mxf"},
        {"ftp://u@host", "ftp://host/"},
        {"ftp://[::1]:21/x.ts", "ftp://[::1]/x.ts"},
        {"/media/clips/a.mxf", "/media/clips/a.mxf"},
        {"/media/ftp://x", "/media/ftp://x"},
        {"ftp:/broken", "ftp:/broken"},
        {"udp://@239.1.1.1:1234", "udp://@239.1.1.1:1234"},
        {"ftp://op:pa%2Fss@host:21/in/a.mxf", "ftp://host/in/a.mxf"},
        {"ftp://op:p%40ss@host:21/in/a@b.mxf", "ftp://host/in/a@b.mxf"},
        // Written unencoded (never formed by us): nothing up to the last '@' shows.
        {"ftp://op:pa/ss@host/in/a.mxf", "ftp://host/in/a.mxf"},
        {"ftp://op:pa/ss@host:2121", "ftp://host/"},
        {"ftp://op:secret@/in/a.mxf", "ftp:///in/a.mxf"},
        {"ftp://op:secret@[::1]:99999/a.mxf", "ftp://[::1]/a.mxf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DisplayFileName(c.text), c.shown) << c.text;
}

TEST(FileDisplay, DiagnosticsLoseTheUserInformationOfEveryFtpAddress)
{
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"insert into SubTasks Values (NULL,'ftp://op:pa%2Fss@h:21/a.ts','a.ts');",
         "insert into SubTasks Values (NULL,'ftp://h:21/a.ts','a.ts');"},
        {"FTP://u:p@h/x and ftp://v:q@[::1]:21/y", "FTP://h/x and ftp://[::1]:21/y"},
        {"ftp://u:p@host", "ftp://host"},
        {"'ftp://h/x' stays", "'ftp://h/x' stays"},
        {"no address", "no address"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HideFtpUserInfo(c.text), c.shown) << c.text;
}

// User names and passwords with the characters that delimit an address come back as they
// were, and the display form shows no part of them.
TEST(FtpAddress, UserAndPasswordSurviveTheRoundTrip)
{
    const struct {
        const char* user;
        const char* password;
    } cases[] = {
        {"op", "pa/ss"},     {"op", "p@ss"},         {"op", "pa:ss"},         {"op", "100%"},
        {"op", "%41%2F"},    {"o/p@x:y", "s:/@%?#"}, {"in@corp", "a b+c"},    {"操作员", "密码/@"},
        {"", ""},            {"op", ""},             {"op", "!$&'()*+,;=~"}, {"op", "[::]"},
    };
    for (const auto& c : cases) {
        const FtpAddress made{"ftp.example", 2121, c.user, c.password, "/in/clip one.mxf"};
        const std::string address = MakeFtpAddress(made);
        FtpAddress parsed;
        ASSERT_TRUE(ParseFtpAddress(address, parsed)) << address;
        EXPECT_EQ(parsed.user, c.user) << address;
        EXPECT_EQ(parsed.password, c.password) << address;
        EXPECT_EQ(parsed.server, "ftp.example") << address;
        EXPECT_EQ(parsed.port, 2121) << address;
        EXPECT_EQ(parsed.path, "/in/clip one.mxf") << address;
        EXPECT_EQ(DisplayFileName(address), "ftp://ftp.example/in/clip one.mxf") << address;
        const std::string key = MakeFtpAddress(made, FtpUserInfo::kUserOnly);
        ASSERT_TRUE(ParseFtpAddress(key, parsed)) << key;
        EXPECT_EQ(parsed.user, c.user) << key;
        EXPECT_TRUE(parsed.password.empty()) << key;
    }
    FtpAddress v6{"::1", 21, "op", "a/b", "x.ts"};
    EXPECT_EQ(MakeFtpAddress(v6), "ftp://op:a%2Fb@[::1]:21/x.ts");
    FtpAddress parsed;
    ASSERT_TRUE(ParseFtpAddress("ftp://op:50%zz%4@h/x", parsed));
    EXPECT_EQ(parsed.password, "50%zz%4") << "a '%' without two hexadecimal digits is itself";
}

TEST(ProgramFolder, HomeVariableOverridesTheExecutableFolder)
{
    setenv("QUARVIK_HOME", "/tmp/quarvik-home/", 1);
    EXPECT_EQ(ProgramFolder(), "/tmp/quarvik-home");
    EXPECT_EQ(ProgramFilePath("ave.dat"), "/tmp/quarvik-home/ave.dat");
    unsetenv("QUARVIK_HOME");
    EXPECT_NE(ProgramFolder(), "/tmp/quarvik-home");
}


TEST(MaterialClock, TimeCodesOfTheMaterialAtACheckFrame)
{
    struct Case {
        int32_t num, den;
        const char* start;
        int32_t checkFrame;
        const char* timeCode;
        bool differs;
    };
    const Case cases[] = {
        {25, 1, "", 100, "00:00:04:00", false},
        {25, 1, "00:00:00:00", 100, "00:00:04:00", false},
        {25, 1, "10:00:00:00", 100, "10:00:04:00", true},
        {25, 1, "23:59:59:24", 1, "00:00:00:00", true},  // past midnight
        {50, 1, "", 101, "00:00:04:02", true},
        {30000, 1001, "", 100, "00:00:04:00", true},      // the first picture within 4.00-4.04 s
        {24000, 1001, "10:00:00:00", 100, "10:00:04:00", true},
        {60000, 1001, "", 100, "00:00:04:00", true},
        {30000, 1001, "01:00:00;00", 1500, "01:00:59;29", true},  // drop-frame counting
        {30000, 1001, "01:00:00;00", 1501, "01:01:00;02", true},  // skips ;00 and ;01
        {30000, 1001, "01:09:00;00", 1501, "01:10:00;00", true},  // but not every tenth minute
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " at " + std::to_string(c.checkFrame));
        const MaterialClock clock{c.num, c.den, c.start};
        EXPECT_EQ(clock.TimeCodeAt(c.checkFrame), c.timeCode);
        EXPECT_EQ(clock.Differs(), c.differs);
    }
    EXPECT_EQ((MaterialClock{30000, 1001, ""}.RateText()), "29.97");
    EXPECT_EQ((MaterialClock{24000, 1001, ""}.RateText()), "23.976");
    EXPECT_EQ((MaterialClock{50, 1, ""}.RateText()), "50");
    EXPECT_EQ(TimeCodeFrames("10:61:00:00", 25, false), -1);
    EXPECT_EQ(TimeCodeFrames("not a time code", 25, false), -1);
    EXPECT_EQ(TimeCodeFrames("00:10:00;00", 30, true), 17982);
}

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        m_had = std::getenv(name) != nullptr;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedEnv() { m_had ? setenv(m_name, m_old.c_str(), 1) : unsetenv(m_name); }

private:
    const char* m_name;
    std::string m_old;
    bool m_had = false;
};

class ProgramFolderSafety : public ::testing::Test {
public:  // the cases' lambdas arrange the folder through a reference to the fixture
    void SetUp() override
    {
        char pattern[] = "/tmp/quarvik-folder-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        m_folder = m_root + "/home";
        ASSERT_EQ(mkdir(m_folder.c_str(), 0700), 0);
        m_home = std::make_unique<ScopedEnv>("QUARVIK_HOME", m_folder.c_str());
    }
    void TearDown() override
    {
        m_home.reset();
        std::filesystem::remove_all(m_root);
    }
    void Touch(const std::string& name) { std::ofstream(m_folder + "/" + name) << "x"; }

    std::string m_root;
    std::string m_folder;
    std::unique_ptr<ScopedEnv> m_home;
};

TEST_F(ProgramFolderSafety, RefusesAFolderOrFileAnotherUserCanChange)
{
    // A uid and gid that are not the test's own (only root can give files away).
    const uid_t other = 65534;
    const bool root = geteuid() == 0;
    struct Case {
        const char* what;
        bool needsRoot;
        std::function<void(ProgramFolderSafety&)> arrange;
        const char* problem;  // nullptr: accepted
    } cases[] = {
        {"own folder and files", false, [](ProgramFolderSafety& t) { t.Touch("ave.dat"); t.Touch("task.db"); }, nullptr},
        {"folder writable by every user (sticky or not)", false,
         [](ProgramFolderSafety& t) { chmod(t.m_folder.c_str(), 01777); }, "writable by every user"},
        {"ave.dat writable by every user", false,
         [](ProgramFolderSafety& t) { t.Touch("ave.dat"); chmod((t.m_folder + "/ave.dat").c_str(), 0666); },
         "ave.dat is writable by every user"},
        {"folder of another user", true,
         [other](ProgramFolderSafety& t) { ASSERT_EQ(chown(t.m_folder.c_str(), other, -1), 0); }, "belongs to"},
        {"settings file of another user", true,
         [other](ProgramFolderSafety& t) {
             t.Touch("Quarvik.ini");
             ASSERT_EQ(chown((t.m_folder + "/Quarvik.ini").c_str(), other, -1), 0);
         },
         "Quarvik.ini belongs to"},
        {"folder writable by a group of others", true,
         [other](ProgramFolderSafety& t) {
             ASSERT_EQ(chown(t.m_folder.c_str(), -1, other), 0);
             chmod(t.m_folder.c_str(), 0770);
         },
         "writable by the group"},
        {"folder writable by the user's own group", false,
         [](ProgramFolderSafety& t) { chmod(t.m_folder.c_str(), 0770); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && !root)
            continue;  // giving files to another user needs root (CI runs as root)
        TearDown();
        SetUp();
        c.arrange(*this);
        const std::string problem = ProgramFolderProblem();
        if (!c.problem) {
            EXPECT_EQ(problem, "");
        } else {
            EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
            EXPECT_NE(problem.find(m_folder), std::string::npos) << "the message names the folder: " << problem;
        }
    }
    std::filesystem::remove_all(m_folder);
    EXPECT_EQ(ProgramFolderProblem(), "") << "a folder not made yet holds nothing to refuse";
}

TEST(ProgramFolder, DataFolderWithoutHomeIsTheAccountsNeverTmp)
{
    ScopedEnv xdg("XDG_DATA_HOME", nullptr);
    ScopedEnv home("HOME", nullptr);
    const passwd* account = getpwuid(geteuid());
    ASSERT_NE(account, nullptr);
    const std::string folder = DataFolder();
    EXPECT_EQ(folder, std::string(account->pw_dir) + "/.local/share/quarvik");
    EXPECT_NE(folder.rfind("/tmp", 0), 0u);

    ScopedEnv relative("XDG_DATA_HOME", "relative/data");
    EXPECT_EQ(DataFolder(), folder) << "a relative XDG_DATA_HOME is ignored";

    char pattern[] = "/tmp/quarvik-xdg-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    ScopedEnv absolute("XDG_DATA_HOME", pattern);
    EXPECT_EQ(DataFolder(), std::string(pattern) + "/quarvik");
    struct stat st{};
    EXPECT_EQ(stat((std::string(pattern) + "/quarvik").c_str(), &st), 0) << "made when missing";
    std::filesystem::remove_all(pattern);
}

}  // namespace
}  // namespace quarvik
