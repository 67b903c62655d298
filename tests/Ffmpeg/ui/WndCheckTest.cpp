// The check monitor: what a progress record and a preview picture make of it.
#include "QtTestSupport.h"

#include "WndCheck.h"
#include "WndGraph.h"

#include <cstring>
#include <vector>

#include <QTest>

namespace {

quarvik::CheckProgress_t Progress(const char* file, int percent, int pictures, int speed) {
    quarvik::CheckProgress_t p;
    std::memset(&p, 0, sizeof(p));
    std::strncpy(p.szFile, file, sizeof(p.szFile) - 1);
    p.nProgress = percent;
    p.nPictures = pictures;
    p.nSpeed = speed;
    return p;
}

quarvik::BitmapInfoHeader_t Header(int width, int height) {
    return {40, width, height, 1, 24, 0, static_cast<uint32_t>(width * std::abs(height) * 3), 0, 0, 0, 0};
}

}  // namespace

class WndCheckTest : public QObject {
    Q_OBJECT
private slots:
    void layoutFollowsTheSize() {
        CWndCheck monitor;
        monitor.resize(400, 300);
        monitor.show();
        const CWndCheck::Geometry g = CWndCheck::LayoutFor(400, 300);
        QCOMPARE(g.name, QRect(4, 2, 392, 18));
        QCOMPARE(g.speed, QRect(342, 276, 54, 18));
        QCOMPARE(g.time, QRect(286, 276, 54, 18));
        QCOMPARE(g.timeline, QRect(5, 280, 275, 8));
        QCOMPARE(monitor.PictureRect(), QRect(4, 22, 392, 248));
    }

    // At any speed and any time a check can reach, both texts fit and nothing overlaps.
    void widestTextsFit() {
        CWndCheck monitor;
        QFont big = monitor.font();
        big.setPointSize(big.pointSize() * 2);
        monitor.setFont(big);
        monitor.resize(400, 300);
        monitor.show();
        monitor.OnCheckProgress(true, Progress("/media/news.ts", 50, 99 * 3600 * 25 + 59 * 25 * 61, 99999));
        QCOMPARE(monitor.SpeedText(), QStringLiteral("99999 FPS"));
        QCOMPARE(monitor.TimeText(), QStringLiteral("99:59:59"));
        const CWndCheck::Geometry g = CWndCheck::LayoutFor(400, 300, monitor.fontMetrics().horizontalAdvance(monitor.SpeedText()) + 2,
                                                           monitor.fontMetrics().horizontalAdvance(monitor.TimeText()) + 2);
        QVERIFY(g.speed.right() <= 396);
        QVERIFY(g.time.right() < g.speed.left());
        QVERIFY(g.timeline.right() < g.time.left());
        QVERIFY(monitor.fontMetrics().horizontalAdvance(monitor.SpeedText()) <= g.speed.width());
        QVERIFY(monitor.fontMetrics().horizontalAdvance(monitor.TimeText()) <= g.time.width());
    }

    void progressRecordShown() {
        CWndCheck monitor;
        QCOMPARE(monitor.SpeedText(), QStringLiteral("0 FPS"));
        QCOMPARE(monitor.TimeText(), QStringLiteral("00:00:00"));
        monitor.OnCheckProgress(true, Progress("/media/news.ts", 37, 1000, 412));
        QCOMPARE(monitor.FileText(), QStringLiteral("/media/news.ts"));
        QCOMPARE(monitor.SpeedText(), QStringLiteral("412 FPS"));
        QCOMPARE(monitor.TimeText(), QStringLiteral("00:00:40"));
        QCOMPARE(monitor.Progress(), 37);
        QCOMPARE(CWndCheck::PlayingTime(25 * 3725), QStringLiteral("01:02:05"));
    }

    void ftpAddressShownWithoutLogon() {
        CWndCheck monitor;
        monitor.OnCheckProgress(true, Progress("ftp://op:s3cret@10.1.2.3:2121/in/clip.mxf", 5, 10, 1));
        QVERIFY(!monitor.FileText().contains(QStringLiteral("s3cret")));
        QVERIFY(!monitor.FileText().contains(QStringLiteral("op:")));
        QVERIFY(!monitor.FileText().contains(QStringLiteral("2121")));
        QCOMPARE(monitor.FileText(), QStringLiteral("ftp://10.1.2.3/in/clip.mxf"));
    }

    void previewRowsTopDownAndBottomUp() {
        // Two rows of two pixels, each row padded to eight bytes: the first row red, the second
        // blue (blue-green-red bytes).
        const std::vector<uint8_t> pixels = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 0};
        CWndCheck monitor;
        monitor.OnPreviewPicture(Header(2, -2), pixels.data());
        QCOMPARE(monitor.Picture().size(), QSize(2, 2));
        QCOMPARE(monitor.Picture().pixelColor(0, 0), QColor(255, 0, 0));
        QCOMPARE(monitor.Picture().pixelColor(0, 1), QColor(0, 0, 255));
        // A positive height stores the bottom row first.
        monitor.OnPreviewPicture(Header(2, 2), pixels.data());
        QCOMPARE(monitor.Picture().pixelColor(1, 0), QColor(0, 0, 255));
        QCOMPARE(monitor.Picture().pixelColor(1, 1), QColor(255, 0, 0));
    }

    void handedOverMonitorIsCleared() {
        const std::vector<uint8_t> pixels(160 * 120 * 3, 128);
        CWndCheck monitor;
        monitor.OnPreviewPicture(Header(160, -120), pixels.data());
        monitor.OnCheckProgress(true, Progress("/media/a.ts", 50, 500, 300));
        monitor.Clear();
        QVERIFY(monitor.Picture().isNull());
        QCOMPARE(monitor.FileText(), QString());
        QCOMPARE(monitor.SpeedText(), QStringLiteral("0 FPS"));
        QCOMPARE(monitor.TimeText(), QStringLiteral("00:00:00"));
        QCOMPARE(monitor.Progress(), 0);
    }

    void faultMarksFollowTheFileUnderCheck() {
        CWndCheck monitor;
        monitor.resize(400, 300);
        monitor.show();
        QCOMPARE(monitor.Timeline()->Cursor(), CWndGraph::kNoCursor);
        // Where the layout puts it, shortened by as much as the font widens the texts beside it.
        const QRect strip = monitor.Timeline()->geometry();
        QCOMPARE(strip.topLeft(), QPoint(5, 280));
        QCOMPARE(strip.height(), 8);
        QVERIFY(strip.width() > 200 && strip.width() <= 275);
        monitor.OnCheckProgress(true, Progress("/media/a.ts", 0, 0, 0));
        QCOMPARE(monitor.Timeline()->Result().nFrame, 0);  // length unknown yet: grey
        monitor.OnFaultMark(100, 149, "黑场");
        monitor.OnCheckProgress(true, Progress("/media/a.ts", 20, 500, 300));
        QCOMPARE(monitor.Timeline()->Result().nFrame, 2500);
        QCOMPARE(monitor.Timeline()->Cursor(), 20);
        monitor.OnFaultMark(400, 420, "静音 音轨3");
        QCOMPARE(monitor.Timeline()->Begins(), (std::vector<uint32_t>{100, 400}));
        QCOMPARE(monitor.Timeline()->Ends(), (std::vector<uint32_t>{149, 420}));
        const int x = 410 * monitor.Timeline()->width() / 2500;
        QCOMPARE(monitor.Timeline()->TipAt(x), QStringLiteral("静音 音轨3  00:00:16.00 - 00:00:16.20"));
        // The next file starts without the marks of the last.
        monitor.OnCheckProgress(true, Progress("/media/b.ts", 0, 0, 0));
        QVERIFY(monitor.Timeline()->Begins().empty());
        monitor.OnFaultMark(5, 9, "黑场");
        monitor.Clear();
        QVERIFY(monitor.Timeline()->Begins().empty());
        QCOMPARE(monitor.Timeline()->Cursor(), 0);
    }

    void unusablePicturesIgnored() {
        const std::vector<uint8_t> pixels(12, 0);
        CWndCheck monitor;
        quarvik::BitmapInfoHeader_t eightBit = Header(2, -2);
        eightBit.biBitCount = 8;
        monitor.OnPreviewPicture(eightBit, pixels.data());
        monitor.OnPreviewPicture(Header(0, -2), pixels.data());
        monitor.OnPreviewPicture(Header(2, -2), nullptr);
        QVERIFY(monitor.Picture().isNull());
    }
};

int RunWndCheckTest(int argc, char** argv) {
    WndCheckTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "WndCheckTest.moc"
