#include "FaultKinds.h"
#include "FileDisplay.h"
#include "ProgramFolder.h"
#include "TextField.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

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
    EXPECT_STREQ(FaultDetailName(22), "UN");
    EXPECT_TRUE(IsPictureFault(7));
    EXPECT_FALSE(IsPictureFault(16));
}

TEST(FaultKinds, EveryCountColumnHasACounterAndTitles)
{
    for (size_t c = 0; c < kCountColumnKinds.size(); ++c) {
        const FaultKind* kind = FindFaultKind(kCountColumnKinds[c]);
        ASSERT_NE(kind, nullptr) << c;
        EXPECT_NE(kind->counterColumn, nullptr) << c;
        EXPECT_NE(kind->listTitle, nullptr) << c;
        EXPECT_GT(kind->listWidth, 0) << c;
        EXPECT_NE(kind->exportTitle, nullptr) << c;
        EXPECT_EQ(CountColumnOfKind(kind->code), static_cast<int>(c));
    }
    EXPECT_EQ(CountColumnOfKind(kFaultVideoLost), 11);  // after the ten columns the list always had
    EXPECT_EQ(CountColumnOfKind(7), -1);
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
    };
    for (const auto& c : cases)
        EXPECT_EQ(DisplayFileName(c.text), c.shown) << c.text;
}

TEST(ProgramFolder, HomeVariableOverridesTheExecutableFolder)
{
    setenv("QUARVIK_HOME", "/tmp/quarvik-home/", 1);
    EXPECT_EQ(ProgramFolder(), "/tmp/quarvik-home");
    EXPECT_EQ(ProgramFilePath("ave.dat"), "/tmp/quarvik-home/ave.dat");
    unsetenv("QUARVIK_HOME");
    EXPECT_NE(ProgramFolder(), "/tmp/quarvik-home");
}

}  // namespace
}  // namespace quarvik
