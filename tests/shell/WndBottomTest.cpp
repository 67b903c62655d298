// The bottom workspace: its tabs, and the column width kept across a restart.
#include "ShellTest.h"

#include "GdiplusButton.h"
#include "MyListCtrl.h"
#include "MySplitWnd.h"
#include "MyTabCtrl.h"
#include "Settings.h"
#include "SqliteDb.h"
#include "TabIcons.h"
#include "WndBottom.h"
#include "WndDetail.h"
#include "WndHistory.h"
#include "WndAutoChk.h"
#include "WndManualChk.h"
#include "WndPreview.h"
#include "WndResult.h"

#include "FileDisplay.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>

namespace {

void SendMouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), Qt::LeftButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &event);
}

// Drags the splitter's grip by dx pixels, as an operator's mouse would.
void Drag(CMySplitWnd* split, int dx) {
    const QPoint grip(2, 10);
    SendMouse(split, QEvent::MouseButtonPress, grip, Qt::LeftButton);
    SendMouse(split, QEvent::MouseMove, grip + QPoint(dx, 0), Qt::LeftButton);
    SendMouse(split, QEvent::MouseButtonRelease, grip + QPoint(dx, 0), {});
}

}  // namespace

class WndBottomTest : public QObject {
    Q_OBJECT
private slots:
    void tabsInOrder() {
        TempHome home;
        CWndBottom bottom;
        QCOMPARE(bottom.TaskTabs()->count(), 1);
        QCOMPARE(bottom.TaskTabs()->tabText(0), QStringLiteral("手动检测"));
        QCOMPARE(bottom.ResultTabs()->count(), 2);
        QCOMPARE(bottom.ResultTabs()->tabText(0), QStringLiteral("检测结果"));
        QCOMPARE(bottom.ResultTabs()->tabText(1), QStringLiteral("历史查询"));
        bottom.resize(1000, 400);
        bottom.show();
        QVERIFY(bottom.ResultPage(0)->isVisible());
        QVERIFY(!bottom.ResultPage(1)->isVisible());
        bottom.ResultTabs()->setCurrentIndex(1);
        QVERIFY(!bottom.ResultPage(0)->isVisible());
        QVERIFY(bottom.ResultPage(1)->isVisible());
    }

    void defaultWidthIsThirtyPercent() {
        TempHome home;
        CWndBottom bottom;
        bottom.resize(1000, 400);
        bottom.show();
        QCOMPARE(bottom.TaskTabs()->geometry(), QRect(0, 0, 300, 24));
        QCOMPARE(bottom.Pane(0)->geometry(), QRect(0, 24, 300, 376));
        QCOMPARE(bottom.Splitter()->geometry(), QRect(300, 0, 5, 400));
        QCOMPARE(bottom.ResultTabs()->geometry(), QRect(305, 0, 695, 24));
        QCOMPARE(bottom.ResultPage(0)->geometry(), QRect(305, 24, 695, 376));
    }

    void leftWidthRestoredAfterRestart() {
        TempHome home;
        {
            CWndBottom bottom;
            bottom.resize(1000, 400);
            bottom.show();
            Drag(bottom.Splitter(), 80);
            QCOMPARE(bottom.TaskTabs()->width(), 380);
            QCOMPARE(bottom.ResultTabs()->geometry(), QRect(385, 0, 615, 24));
            QCOMPARE(bottom.ResultPage(0)->geometry(), QRect(385, 24, 615, 376));
            QCOMPARE(quarvik::ReadLeftWidth(1000), 380);
        }
        CWndBottom again;
        again.resize(1000, 400);
        again.show();
        QCOMPARE(again.TaskTabs()->width(), 380);
        QCOMPARE(again.Splitter()->x(), 380);
        QCOMPARE(again.ResultTabs()->x(), 385);
    }

    void dragClampedToHalfWidth() {
        TempHome home;
        CWndBottom bottom;
        bottom.resize(1000, 400);
        bottom.show();
        Drag(bottom.Splitter(), 900);
        // The bar's centre (302 at the start) may go no further than half the width.
        const int stored = quarvik::ReadLeftWidth(1000);
        QCOMPARE(stored, 300 + (500 - 302));
        QCOMPARE(bottom.TaskTabs()->width(), stored);
        QCOMPARE(bottom.ResultTabs()->x(), stored + 5);
    }

    void leftWidthClampedWhileTheStoredOneStays() {
        const struct {
            int stored, width, left;
        } cases[] = {
            {300, 1000, 300}, {100, 1000, CWndBottom::kMinLeftWidth}, {710, 760, 760 - 5 - CWndBottom::kMinRightWidth},
            {192, 640, CWndBottom::kMinLeftWidth}, {400, 640, 640 - 5 - CWndBottom::kMinRightWidth},
            {300, 505, 500 * CWndBottom::kMinLeftWidth / (CWndBottom::kMinLeftWidth + CWndBottom::kMinRightWidth)},
        };
        for (const auto& c : cases) QCOMPARE(CWndBottom::UsableLeftWidth(c.stored, c.width), c.left);

        TempHome home;
        QVERIFY(quarvik::WriteLeftWidth(710));
        CWndBottom bottom;
        bottom.resize(1600, 400);
        bottom.show();
        QCOMPARE(bottom.TaskTabs()->width(), 710);
        bottom.resize(760, 400);
        QCOMPARE(bottom.TaskTabs()->width(), 760 - 5 - CWndBottom::kMinRightWidth);
        QCOMPARE(bottom.ResultPage(0)->width(), CWndBottom::kMinRightWidth);
        // The splitter cannot take either column below its least width.
        QVERIFY(bottom.Splitter()->RangeMin() >= CWndBottom::kMinLeftWidth);
        QVERIFY(bottom.Splitter()->RangeMax() <= 760 - CWndBottom::kMinRightWidth);
        QCOMPARE(quarvik::ReadLeftWidth(760), 710);
        bottom.resize(1600, 400);
        QCOMPARE(bottom.TaskTabs()->width(), 710);
    }

    void historyOpensItsResultInTheDetailPage() {
        TempHome home;
        int id = 0;
        {
            quarvik::CSqliteDb db;
            QVERIFY(db.OpenTaskDb());
            quarvik::ResultInfo_t r{};
            std::strcpy(r.szName, "news.mxf");
            std::strcpy(r.szFilename, "/media/news.mxf");
            std::strcpy(r.szNewFilename, "/cache/news.mxf");
            r.tmBegin = static_cast<int32_t>(QDateTime::currentSecsSinceEpoch());
            r.nFmtError = quarvik::kFormatValid;
            QVERIFY(db.AddResult(id, r));
            QVERIFY(db.AddFault({id, 2, 0, 100, 149, 0, 0, 0, nullptr}, 1));
        }
        CWndBottom bottom;
        bottom.resize(1000, 400);
        bottom.show();
        bottom.ResultTabs()->setCurrentIndex(1);
        QVERIFY(bottom.History()->isVisible());
        QCOMPARE(bottom.History()->Rows().size(), size_t(1));
        bottom.History()->List()->selectRow(0);
        bottom.History()->OnDetails();
        QVERIFY(bottom.Detail()->isVisible());
        QCOMPARE(bottom.DetailResult().nID, id);
        QCOMPARE(bottom.Detail()->PlaybackPath(), QStringLiteral("/cache/news.mxf"));
        QTRY_COMPARE(bottom.Detail()->Events()->rowCount(), 1);
    }

    // A delete on the history page reaches the result list and closes the detail page of what
    // went; results stored meanwhile reach the history page, shown or not.
    void listsShowWhatTaskDbHolds() {
        TempHome home;
        std::vector<int> ids;
        {
            quarvik::CSqliteDb db;
            QVERIFY(db.OpenTaskDb());
            for (const char* name : {"first.mxf", "second.mxf"}) {
                quarvik::ResultInfo_t r{};
                std::strcpy(r.szName, name);
                std::snprintf(r.szFilename, sizeof(r.szFilename), "/media/%s", name);
                r.tmBegin = static_cast<int32_t>(QDateTime::currentSecsSinceEpoch());
                int id = 0;
                QVERIFY(db.AddResult(id, r));
                ids.push_back(id);
            }
        }
        CWndBottom bottom;
        bottom.resize(1200, 500);
        bottom.show();
        quarvik::CResultRecorder& recorder = bottom.Results()->Recorder();
        QCOMPARE(recorder.Count(), 2);
        bottom.OpenResult(recorder.Row(recorder.Row(0).info.nID == ids[0] ? 0 : 1).info);
        QCOMPARE(bottom.DetailResult().nID, ids[0]);
        QCOMPARE(bottom.ResultTabs()->count(), 3);

        bottom.ResultTabs()->setCurrentIndex(1);
        CWndHistory* history = bottom.History();
        QCOMPARE(history->Rows().size(), size_t(2));
        const int firstRow = history->Rows()[0].info.nID == ids[0] ? 0 : 1;
        history->List()->selectRow(firstRow);
        {
            MessageLog messages(quarvik::MsgAnswer::Yes);
            history->DeleteSelected();
        }
        QCOMPARE(history->Rows().size(), size_t(1));
        QCOMPARE(recorder.Count(), 1);
        QCOMPARE(recorder.Row(0).info.nID, ids[1]);
        QCOMPARE(bottom.Results()->List()->rowCount(), 1);
        QCOMPARE(bottom.ResultTabs()->count(), 2);
        QVERIFY(!bottom.Detail()->isVisible());
        QVERIFY(history->isVisible());

        quarvik::SubTaskInfo_t subTask{};
        subTask.nTaskID = -1;
        subTask.nID = 77;
        std::strcpy(subTask.szFilename, "/media/third.mxf");
        std::strcpy(subTask.szName, "third.mxf");
        recorder.OnNewResult(subTask);
        QTRY_COMPARE(history->Rows().size(), size_t(2));
        const int32_t third = recorder.Row(1).info.nID;
        QVERIFY(std::any_of(history->Rows().begin(), history->Rows().end(),
                            [third](const quarvik::ResultRow& r) { return r.info.nID == third; }));

        bottom.ResultTabs()->setCurrentIndex(0);
        subTask.nID = 78;
        std::strcpy(subTask.szFilename, "/media/fourth.mxf");
        recorder.OnNewResult(subTask);
        bottom.ResultTabs()->setCurrentIndex(1);
        QCOMPARE(history->Rows().size(), size_t(3));
    }

    void openResultAddsDetailTabOnce() {
        TempHome home;
        CWndBottom bottom;
        bottom.resize(1000, 400);
        bottom.show();
        quarvik::ResultInfo_t first{};
        first.nID = 7;
        bottom.OpenResult(first);
        QCOMPARE(bottom.ResultTabs()->count(), 3);
        QCOMPARE(bottom.ResultTabs()->currentIndex(), 2);
        QCOMPARE(bottom.ResultTabs()->tabText(2), QStringLiteral("Detail List"));
        QVERIFY(bottom.Detail()->isVisible());
        QVERIFY(!bottom.ResultPage(0)->isVisible());
        QVERIFY(!bottom.ResultPage(1)->isVisible());
        QCOMPARE(bottom.Detail()->geometry(), QRect(305, 24, 695, 376));
        QCOMPARE(bottom.DetailResult().nID, 7);

        bottom.ResultTabs()->setCurrentIndex(0);
        QVERIFY(!bottom.Detail()->isVisible());
        quarvik::ResultInfo_t second{};
        second.nID = 8;
        std::strcpy(second.szFilename, "ftp://op:secret@10.0.0.5/clips/a.ts");
        bottom.OpenResult(second);
        QCOMPARE(bottom.ResultTabs()->count(), 3);
        QCOMPARE(bottom.ResultTabs()->currentIndex(), 2);
        QCOMPARE(bottom.ResultTabs()->tabText(2), QString::fromStdString(quarvik::DisplayFileName(second.szFilename)));
        QVERIFY(!bottom.ResultTabs()->tabText(2).contains(QStringLiteral("secret")));
        QVERIFY(bottom.Detail()->isVisible());
        QCOMPARE(bottom.DetailResult().nID, 8);
    }

    void rebuildKeepsManualTabSelected() {
        TempHome home;
        CWndBottom bottom;
        bottom.resize(1000, 400);
        bottom.show();
        QWidget* manual = bottom.Pane(0);
        bottom.TaskTabs()->SetItemImage(0, kIconRunning);
        bottom.RebuildTaskTabs();
        QCOMPARE(bottom.TaskTabs()->count(), 1);
        QCOMPARE(bottom.TaskTabs()->tabText(0), QStringLiteral("手动检测"));
        QCOMPARE(bottom.TaskTabs()->currentIndex(), 0);
        QCOMPARE(bottom.PaneCount(), 1);
        QCOMPARE(bottom.Pane(0), manual);  // a check of the manual list runs on
        QCOMPARE(bottom.TaskTabs()->GetItemImage(0), int(kIconRunning));
        QVERIFY(bottom.Pane(0)->isVisible());
        QCOMPARE(bottom.Pane(0)->geometry(), QRect(0, 24, 300, 376));
    }

    void rebuildShowsActiveTasksAfterTheManualCheck() {
        TempHome home;
        CWndBottom bottom;
        QWidget* manual = bottom.Pane(0);
        {
            quarvik::CSqliteDb db;
            QVERIFY(db.OpenTemplDb());
            for (const char* name : {"夜间新闻", "paused"}) {
                quarvik::MonTask_t task{};
                task.bActive = std::strcmp(name, "paused") != 0;
                std::strcpy(task.szName, name);
                task.bPicute = 1;
                int id = 0;
                QVERIFY(db.AddTask(task, id));
            }
        }
        bottom.RebuildTaskTabs();
        QCOMPARE(bottom.TaskTabs()->count(), 2);
        QCOMPARE(bottom.TaskTabs()->tabText(1), QStringLiteral("夜间新闻"));
        QCOMPARE(bottom.PaneCount(), 2);
        QCOMPARE(bottom.Pane(0), manual);
        bottom.SelectMonitor(bottom.Pane(1));
        QPointer<QWidget> taskPane = bottom.Pane(1);
        bottom.RebuildTaskTabs();
        QVERIFY(taskPane.isNull());
        QCOMPARE(bottom.MonitoredPane(), nullptr);
        QCOMPARE(bottom.TaskTabs()->count(), 2);
    }

    // A folder task and a removable-disk task get panes; running turns a tab red and keeps the
    // program open; a disk plugged in reaches the running removable-disk pane.
    void taskPanesRunFromTheirTabs() {
        TempHome home;
        QDir(home.Path()).mkdir(QStringLiteral("cache"));
        quarvik::WriteSetting(quarvik::kCachePath, home.File(QStringLiteral("cache")).toStdString());
        namespace fs = std::filesystem;
        const fs::path sys = home.File(QStringLiteral("sys")).toStdString();
        fs::create_directories(sys / "devices/usb1/sdb");
        fs::create_directories(sys / "block/sdb");
        std::ofstream(sys / "block/sdb/removable") << "1\n";
        fs::create_directories(sys / "dev/block");
        fs::create_symlink("../../devices/usb1/sdb", sys / "dev/block/8:16");
        const std::string table = home.File(QStringLiteral("mountinfo")).toStdString();
        std::ofstream(table) << "22 1 0:21 / /proc rw - proc proc rw\n";
        qputenv("QUARVIK_MOUNTINFO", QByteArray::fromStdString(table));
        qputenv("QUARVIK_SYSFS", QByteArray::fromStdString(sys.string()));
        {
            quarvik::CSqliteDb db;
            QVERIFY(db.OpenTemplDb());
            for (const int32_t type : {quarvik::kTargetFolder, quarvik::kTargetRemovable}) {
                quarvik::MonObj_t target{};
                target.nType = type;
                target.nTimeSpan = 1;
                std::strcpy(target.szPath, home.Path().toUtf8().constData());
                quarvik::MonTask_t task{};
                task.bActive = 1;
                std::strcpy(task.szName, type == quarvik::kTargetFolder ? "入库" : "U盘");
                QVERIFY(db.AddTarget(task.nTargetID, target));
                QVERIFY(db.AddTask(task, task.nID));
            }
        }
        CWndBottom bottom;
        QCOMPARE(bottom.PaneCount(), 3);
        auto* folder = qobject_cast<CWndAutoChk*>(bottom.Pane(1));
        auto* disks = qobject_cast<CWndAutoChk*>(bottom.Pane(2));
        QVERIFY(folder && disks);
        folder->MonitorButton()->click();
        QCOMPARE(bottom.MonitoredPane(), folder);
        QVERIFY(folder->IsMonitored() && !disks->IsMonitored() && !bottom.ManualCheck()->IsMonitored());

        folder->Start();
        QCOMPARE(bottom.TaskTabs()->GetItemImage(1), int(kIconRunning));
        QVERIFY(bottom.IsAnyCheckRunning());
        folder->Stop();
        QCOMPARE(bottom.TaskTabs()->GetItemImage(1), int(kIconStopped));
        QVERIFY(!bottom.IsAnyCheckRunning());

        disks->Start();
        const std::string stick = home.File(QStringLiteral("STICK")).toStdString();
        fs::create_directories(stick);
        const QDir media(qEnvironmentVariable("QUARVIK_TEST_MEDIA"));
        fs::copy_file(media.filePath(QStringLiteral("tone.wav")).toStdString(), stick + "/clip.wav");
        std::ofstream(table, std::ios::app) << "30 1 8:16 / " << stick << " rw - vfat /dev/sdb rw\n";
        const QDeadlineTimer deadline(20000);
        while (disks->Tasks().Count() == 0 && !deadline.hasExpired()) QTest::qWait(20);
        QCOMPARE(disks->Tasks().Count(), 1);
        QCOMPARE(std::string(disks->Tasks().Row(0).szFilename), stick + "/clip.wav");
        disks->Stop();
        qunsetenv("QUARVIK_MOUNTINFO");
        qunsetenv("QUARVIK_SYSFS");
    }

    void selectMonitorFlagsOnePane() {
        TempHome home;
        CWndBottom bottom;
        bottom.SelectMonitor(bottom.Pane(0));
        QCOMPARE(bottom.MonitoredPane(), bottom.Pane(0));
        QVERIFY(bottom.ManualCheck()->IsMonitored());
        QWidget stranger;
        bottom.SelectMonitor(&stranger);
        QCOMPARE(bottom.MonitoredPane(), nullptr);
        QVERIFY(!bottom.ManualCheck()->IsMonitored());
    }
};

int RunWndBottomTest(int argc, char** argv) {
    WndBottomTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "WndBottomTest.moc"
