#include "ResultReport.h"

#include "FaultKinds.h"
#include "HtmlText.h"
#include "TextField.h"
#include "ViewsTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace quarvik {
namespace {

using test::ReadBytes;
using test::ScratchFolder;

const std::string kOneCell =
    "<table border=\"1\" width=\"700\" cellpadding=\"1\" cellspacing=\"0\" style=\"border:1px solid "
    "Navy;border-collapse:collapse;\">\r\n<tr>\r\n<th scope=\"col\"><i><font size=\"5\">";
const std::string kOneCellEnd = "</font></i></th>\r\n</tr>\r\n</table>\r\n</table>\r\n<br/><br/>";
const std::string kMediaStart =
    "<b><font size=\"6\">媒体信息</font></b><table width=\"700\" border=\"0\" cellpadding=\"1\" cellspacing=\"2\" "
    "style=\"border:1px solid Navy\">\r\n";

std::string Property(const std::string& feature, const std::string& value)
{
    return "<tr><td style=\"padding-left: 30px\"><i>" + feature + "</i></td> <td style=\"padding-left: 30px\">" + value +
           "</td></tr>\r\n";
}

std::string Heading(const std::string& feature)
{
    return "<tr><td width=\"300\"><h2>" + feature + "</h2></td></tr>\r\n";
}

ResultReport MakeReport(int32_t verdict)
{
    ResultReport report{};
    report.result.nID = 7;
    report.result.nFmtError = verdict;
    report.result.tmBegin = 1700000000;
    report.result.tmEnd = 1700000010;  // a check that finished
    CopyField(report.result.szName, "新闻<b>&x.mxf");
    CopyField(report.result.szNewFilename, "/media/新闻<b>&x.mxf");
    report.media = {{"General", ""}, {" Format", "MXF"}, {"Video #1", ""}, {" Width", "1920"}};
    return report;
}

class ResultReportPage : public ::testing::Test {
protected:
    std::vector<uint8_t> snapshot_ = std::vector<uint8_t>(160 * 120 * 3, 200);

    void AddFaults(ResultReport& report)
    {
        report.faults.push_back({7, 2, 0, 100, 149, 24, 160, 120, snapshot_.data()});
        report.faults.push_back({7, 16, -60, 250, 1000, 0, 0, 0, nullptr});
    }
};

TEST_F(ResultReportPage, ValidFormatWithFaultsByteForByte)
{
    ResultReport report = MakeReport(kFormatValid);
    AddFaults(report);
    const std::string expected =
        "<html><head><META http-equiv=\"Content-Type\" content=\"text/html; charset=GBK\" /></head>\r\n<body><center> " + kMediaStart +
        Heading("General") + Property("Name", "新闻&lt;b&gt;&amp;x.mxf") +
        Property("FileName", "/media/新闻&lt;b&gt;&amp;x.mxf") + Property(" Format", "MXF") + Heading("Video #1") +
        Property(" Width", "1920") + "</table>\r\n<br/><br/>" + "<b><font size=\"6\">语法检测结果</font></b>" + kOneCell +
        "格式正确" + kOneCellEnd + "<b><font size=\"6\">图像检测结果</font></b>" +
        "<table border=\"1\" width=\"700\" cellpadding=\"1\" cellspacing=\"0\" style=\"border:1px solid "
        "Navy;border-collapse:collapse;\">\r\n<tr>\r\n<th scope=\"col\">序号</th>\r\n<th scope=\"col\">开始时间</th>\r\n"
        "<th scope=\"col\">结束时间</th>\r\n<th scope=\"col\">长度</th>\r\n<th scope=\"col\">异态</th>\r\n"
        "<th scope=\"col\"></th>\r\n</tr>\r\n"
        "<tr>\r\n<td width=60>1</td>\r\n<td>00:00:04.00</td>\r\n<td>00:00:05.24</td>\r\n<td>00:00:02.00</td>\r\n"
        "<td>黑场</td>\r\n<td width=90><img border=\"0\" src=\"images/0.bmp\" ></td>\r\n</tr>\r\n"
        "<tr>\r\n<td width=60>2</td>\r\n<td>00:00:10.00</td>\r\n<td>00:00:40.00</td>\r\n<td>00:00:30.01</td>\r\n"
        "<td>静音(左)</td>\r\n<td width=90><img border=\"0\" src=\"images/1.bmp\" ></td>\r\n</tr>\r\n"
        "</table>\r\n<br/><br/></center> </body></html>\r\n";
    EXPECT_EQ(ResultReportHtml(report), expected);

    ScratchFolder folder;
    const ReportOutcome outcome = WriteResultReport(folder.Path(), report);
    ASSERT_TRUE(outcome.ok) << outcome.error;
    const std::string page = ReadBytes(folder / "index.html");
    EXPECT_EQ(page, Utf8ToGbk(expected));
    EXPECT_NE(page.find("\xd0\xc2\xce\xc5&lt;b&gt;&amp;x.mxf"), std::string::npos);  // 新闻 in GBK
    EXPECT_EQ(ReadBytes(folder / "images/0.bmp").size(), 54u + 80 * 60 * 3);
    EXPECT_EQ(ReadBytes(folder / "images/1.bmp").size(), 54u + 80 * 60 * 3);
}

// Material at another rate, or with a start time code: start and end also give its own time
// code, and the page says what the brackets are; decoding errors are listed like any fault.
TEST_F(ResultReportPage, TheMaterialsOwnTimeCodeStandsBesideTheCheckFrames)
{
    ResultReport report = MakeReport(kFormatValid);
    AddFaults(report);
    report.faults.push_back({7, kFaultDecodeError, 0, 125, 130, 24, 160, 120, snapshot_.data()});
    report.clock = MaterialClock{24000, 1001, "10:00:00:00"};
    const std::string html = ResultReportHtml(report);
    EXPECT_NE(html.find("<p>括号内为素材时码: 23.976 fps, 起始 10:00:00:00</p>\r\n<table"), std::string::npos) << html;
    EXPECT_NE(html.find("<td>00:00:04.00 (10:00:04:00)</td>\r\n<td>00:00:05.24 (10:00:05:23)</td>\r\n"
                        "<td>00:00:02.00</td>\r\n<td>黑场</td>"),
              std::string::npos) << html;
    EXPECT_NE(html.find("<td>00:00:05.00 (10:00:05:00)</td>\r\n<td>00:00:05.05 (10:00:05:05)</td>\r\n"
                        "<td>00:00:00.06</td>\r\n<td>解码错误</td>"),
              std::string::npos) << html;
}

TEST_F(ResultReportPage, InvalidFormatListsDeviationsAndSkipsContent)
{
    ResultReport report = MakeReport(kFormatInvalid);
    AddFaults(report);
    report.deviations = {{"Video", "Width", "1920", "", "720"}, {"Audio", "Sampling<Rate", "44100", "48000", "32000"}};
    const std::string html = ResultReportHtml(report);
    const std::string deviations =
        "<b><font size=\"6\">语法检测结果</font></b><table border=\"1\" width=\"700\" cellpadding=\"1\" cellspacing=\"0\" "
        "style=\"border:1px solid Navy;border-collapse:collapse;\">\r\n<tr>\r\n<th scope=\"col\">序号.</th>\r\n"
        "<th scope=\"col\">错误对象</th>\r\n<th scope=\"col\">有效值1</th>\r\n<th scope=\"col\">有效值2</th>\r\n"
        "<th scope=\"col\">实际值</th>\r\n</tr>\r\n"
        "<tr>\r\n<td width=60>1</td>\r\n<td>Video.Width</td>\r\n<td>1920</td>\r\n<td> </td>\r\n<td>720</td>\r\n</tr>\r\n"
        "<tr>\r\n<td width=60>2</td>\r\n<td>Audio.Sampling&lt;Rate</td>\r\n<td>44100</td>\r\n<td>48000</td>\r\n"
        "<td>32000</td>\r\n</tr>\r\n</table>\r\n<br/><br/>";
    EXPECT_NE(html.find(deviations), std::string::npos) << html;
    EXPECT_NE(html.find("<b><font size=\"6\">图像检测结果</font></b>" + kOneCell + "未检测！" + kOneCellEnd +
                        "</center>"),
              std::string::npos);

    ScratchFolder folder;
    ASSERT_TRUE(WriteResultReport(folder.Path(), report).ok);
    EXPECT_TRUE(std::filesystem::is_directory(folder / "images"));
    EXPECT_TRUE(std::filesystem::is_empty(folder / "images"));
}

TEST_F(ResultReportPage, OneCellVerdicts)
{
    const struct {
        int32_t verdict;
        const char* format;
        const char* content;
    } cases[] = {
        {kFormatValid, "格式正确", "图像无异常！"},
        {kFormatNotChecked, "未检测", "图像无异常！"},
    };
    for (const auto& c : cases) {
        const std::string html = ResultReportHtml(MakeReport(c.verdict));
        EXPECT_NE(html.find("语法检测结果</font></b>" + kOneCell + c.format + kOneCellEnd), std::string::npos);
        EXPECT_NE(html.find("图像检测结果</font></b>" + kOneCell + c.content + kOneCellEnd), std::string::npos);
    }
}

// Warnings alone: the content reads clean, with the warnings listed under it; with a fault
// beside them it does not.
TEST_F(ResultReportPage, WarningsAloneLeaveTheContentClean)
{
    ResultReport report = MakeReport(kFormatValid);
    report.faults.push_back({1, kFaultFlashWarning, 0, 7, 44, 24, 160, 120, snapshot_.data()});
    const std::string clean =
        "图像检测结果</font></b>" + kOneCell + "图像无异常！</font></i></th>\r\n</tr>\r\n</table>\r\n<table";
    std::string html = ResultReportHtml(report);
    EXPECT_NE(html.find(clean), std::string::npos) << html;
    EXPECT_NE(html.find("<td>闪烁警告</td>"), std::string::npos) << html;
    report.faults.push_back({2, kFaultFlash, 0, 60, 80, 24, 160, 120, snapshot_.data()});
    html = ResultReportHtml(report);
    EXPECT_EQ(html.find("图像无异常"), std::string::npos) << html;
}

TEST_F(ResultReportPage, AFailedCheckSaysSoAndNeverClaimsNoAnomalies)
{
    const std::string content = "<b><font size=\"6\">图像检测结果</font></b>";
    const std::string faultTable = "<table border=\"1\" width=\"700\" cellpadding=\"1\" cellspacing=\"0\" "
                                   "style=\"border:1px solid Navy;border-collapse:collapse;\">\r\n<tr>\r\n"
                                   "<th scope=\"col\">序号</th>";
    const struct {
        const char* what;
        int32_t nState;
        int32_t tmEnd;
        bool faults;
        std::string after;  // what follows the state
    } cases[] = {
        {"could not open", kSubTaskOpenFailed, 1700000010, false, "</table>\r\n<br/><br/></center>"},
        {"stopped after a fault", kSubTaskInterrupted, 1700000010, true, faultTable},
        {"never finished", kSubTaskChecking, 0, false, "</table>\r\n<br/><br/></center>"},
    };
    for (const auto& c : cases) {
        ResultReport report = MakeReport(kFormatNotChecked);
        report.result.nState = c.nState;
        report.result.tmEnd = c.tmEnd;
        if (c.faults)
            AddFaults(report);
        const std::string state = c.nState == kSubTaskOpenFailed ? "<font color=\"#E000E0\">无法打开</font>"
                                                                 : "<font color=\"#FF8000\">检测中断</font>";
        const std::string html = ResultReportHtml(report);
        EXPECT_NE(html.find(content + kOneCell + state + "</font></i></th>\r\n</tr>\r\n</table>\r\n" + c.after),
                  std::string::npos)
            << c.what << "\n" << html;
        EXPECT_EQ(html.find("图像无异常"), std::string::npos) << c.what;
    }
}

TEST_F(ResultReportPage, NameRowsOnlyBeforeASecondMediaRow)
{
    ResultReport report = MakeReport(kFormatValid);
    report.media.clear();
    const std::string prefix = "<body><center> ";
    EXPECT_NE(ResultReportHtml(report).find(prefix + kMediaStart + "</table>\r\n<br/><br/>"), std::string::npos);
    report.media = {{"General", ""}};
    EXPECT_NE(ResultReportHtml(report).find(prefix + kMediaStart + Heading("General") + "</table>\r\n<br/><br/>"),
              std::string::npos);
}

TEST_F(ResultReportPage, FileNameOfAnFtpAddressShowsNoUserOrPassword)
{
    ResultReport report = MakeReport(kFormatValid);
    CopyField(report.result.szNewFilename, "ftp://Uu1%2Fx:Zq9%2FWx7%40Kp3@10.0.0.5:2121/in/a.mxf");
    const std::string html = ResultReportHtml(report);
    EXPECT_NE(html.find(Property("FileName", "ftp://10.0.0.5/in/a.mxf")), std::string::npos) << html;
    for (const char* piece : {"Uu1", "Zq9", "Wx7", "Kp3"})
        EXPECT_EQ(html.find(piece), std::string::npos) << piece;
}

TEST_F(ResultReportPage, CorruptFaultSpanIsShownWithoutOverflow)
{
    // A row damaged outside the program: from -2^31 to 2^31 - 1, 2^32 check frames long.
    FaultInfo_t fault{};
    fault.nFault = 2;
    fault.tmBegin = INT32_MIN;
    fault.tmEnd = INT32_MAX;
    const std::array<std::string, 4> texts = FaultEventTexts(fault);
    EXPECT_EQ(texts[0], "-23860:55:45.23");
    EXPECT_EQ(texts[1], "23860:55:45.22");
    EXPECT_EQ(texts[2], "47721:51:31.21");
}

TEST_F(ResultReportPage, WriteFailuresAreReported)
{
    ScratchFolder folder;
    const ResultReport report = MakeReport(kFormatValid);
    {
        std::FILE* file = std::fopen((folder / "plain").c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fclose(file);
    }
    const ReportOutcome notAFolder = WriteResultReport(folder / "plain", report);
    EXPECT_FALSE(notAFolder.ok);
    EXPECT_NE(notAFolder.error.find("plain/images"), std::string::npos) << notAFolder.error;

    ReportOutcome full;
    {
        test::DiskFullAfter diskFull(600);
        full = WriteResultReport(folder.Path(), report);
    }
    EXPECT_FALSE(full.ok);
    EXPECT_NE(full.error.find("index.html"), std::string::npos) << full.error;
    // The page keeps what reached the disk.
    EXPECT_EQ(ReadBytes(folder / "index.html"), Utf8ToGbk(ResultReportHtml(report)).substr(0, 600));
}

}  // namespace
}  // namespace quarvik
